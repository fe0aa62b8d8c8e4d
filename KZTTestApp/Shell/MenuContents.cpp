// The catalogue's contents: every demonstration screen, in the menu's order, named by its class.
#include "Shell/Menu.h"
#include "Shell/UIStoryboard+Catalogue.h"

#include "Bars/AlertAndBarItemsViewController.h"
#include "Bars/BarButtonItemProxyAppearanceViewController.h"
#include "Bars/BuiltInToolbarViewController.h"
#include "Bars/CustomNavigationBarItemsViewController.h"
#include "Bars/CustomNavigationController.h"
#include "Bars/DatePickerViewController.h"
#include "Bars/DropDownMenuViewController.h"
#include "Bars/LargeTitleExamplesTabBarController.h"
#include "Bars/NavigationBarAppearanceViewController.h"
#include "Bars/NavigationBarImageTitleViewViewController.h"
#include "Bars/NavigationBarItemsViewController.h"
#include "Bars/NavigationBarLabelTitleViewViewController.h"
#include "Bars/NavigationItemAppearanceViewController.h"
#include "Bars/PickerViewController.h"
#include "Bars/TabBarAppearanceViewController.h"
#include "Bars/TabBarController.h"
#include "Bars/TabBarProxyAppearanceController.h"
#include "Bars/ToolbarAppearanceViewController.h"
#include "Bars/ToolbarViewController.h"
#include "Collections/AttributesOverriddenCollectionViewController.h"
#include "Collections/CalculatedSizeCellsSectionedGridViewController.h"
#include "Collections/CircleLayoutViewController.h"
#include "Collections/CollectionViewController.h"
#include "Collections/ConstraintSizedCellsCollectionViewViewController.h"
#include "Collections/CustomSectionsGridViewController.h"
#include "Collections/CustomizedSubviewsCellViewController.h"
#include "Collections/ImageBackgroundGridViewController.h"
#include "Collections/MultiPinnedSectionsGridViewController.h"
#include "Collections/OneColumnFlowLayoutTabBarController.h"
#include "Collections/OneRowCollectionViewViewController.h"
#include "Collections/PinnedSectionsGridViewController.h"
#include "Collections/SectionedGridViewController.h"
#include "Collections/SimpleGridViewController.h"
#include "Controls/ButtonSubclassViewController.h"
#include "Controls/CustomButtonViewController.h"
#include "Controls/CustomFontsViewController.h"
#include "Controls/CustomizedTextFieldViewController.h"
#include "Controls/TextViewController.h"
#include "Controls/UIImageViewController.h"
#include "Layers/AutoresizingMaskSubviewsViewController.h"
#include "Layers/ComplexCustomShadowViewController.h"
#include "Layers/ContentLayoutGuidesScrollViewController.h"
#include "Layers/ContentsViewController.h"
#include "Layers/CreateLayerInDrawRectViewController.h"
#include "Layers/LayoutMarginsViewController.h"
#include "Layers/LegacyLayoutGuidesScrollViewViewController.h"
#include "Layers/MaskViewController.h"
#include "Layers/ScrollViewViewController.h"
#include "Layers/ScrollViewWithHeaderFooterViewController.h"
#include "Layers/ShapeLayerViewController.h"
#include "Layers/ShapeViewController.h"
#include "Layers/SimpleCustomShadowViewController.h"
#include "Layers/StackViewsViewController.h"
#include "Layers/StackViewsWithSpacingViewController.h"
#include "Layers/TextLayerViewController.h"
#include "Maps/MapViewWithRegionViewController.h"
#include "Media/KZTEngineViewController.h"
#include "Media/TabBarWithEngineController.h"
#include "Media/VectorAnimationBridgedViewController.h"
#include "Media/VectorAnimationViewController.h"
#include "Media/VideoTableViewController.h"
#include "Presentation/ActivityIndicatorsViewController.h"
#include "Presentation/DirectChildViewController.h"
#include "Presentation/IndirectChildViewController.h"
#include "Presentation/ModalsViewController.h"
#include "Presentation/PageViewController.h"
#include "Presentation/UIWindowViewController.h"
#include "Search/MainTableViewController.h"
#include "Search/SearchBarAsTableViewHeaderViewController.h"
#include "Tables/BackgroundViewTableViewController.h"
#include "Tables/BuiltInCellsTableViewController.h"
#include "Tables/CollapsingHeaderTableViewController.h"
#include "Tables/ConfiguredLayerCellViewController.h"
#include "Tables/EditInsetGroupedBuiltInCellsTableViewController.h"
#include "Tables/EditTableViewController.h"
#include "Tables/FABTableViewController.h"
#include "Tables/FullPageCellTableViewController.h"
#include "Tables/GroupedBuiltInCellsTableViewController.h"
#include "Tables/GroupedTableViewController.h"
#include "Tables/HeadersFootersTableViewController.h"
#include "Tables/HiddenCellsTableView.h"
#include "Tables/HugeHeaderTableViewController.h"
#include "Tables/InsetGroupedBuiltInCellsTableViewController.h"
#include "Tables/InsetGroupedTableViewController.h"
#include "Tables/MarginsTableViewViewController.h"
#include "Tables/NewsViewController.h"
#include "Tables/PlainTableViewController.h"
#include "Tables/SectionedTableViewController.h"
#include "Tables/SelfSizedCellsTableViewController.h"
#include "Web/SafariViewController.h"
#include "Web/WebViewController.h"
#include "Web/WebViewWithFullPageContent.h"
#include "Web/WebViewWithInfiniteLoaderAnimation.h"
#include "Web/WebViewWithJavaScriptViewController.h"
#include "Web/WebViewWithPinnedHeader.h"
#include "Web/WebViewWithoutScrolling.h"

namespace kzt {

// Builds the whole menu and hands it back by value. Nothing is cached here: each call puts
// together a new Menu, so a caller that changes its copy does not change what the next call
// returns. The order of the entries in the source is the only order given; nothing is sorted, so
// moving an entry moves it within its list. A screen is picked by the class in the angle brackets,
// not by its title, so retitling an entry leaves its class alone, while renaming a class breaks
// the build here rather than when the menu runs.
Menu Menu::catalogue() {
    using namespace menu;
    // The ampersand takes the address of the function and does not call it, so none of these four
    // lines loads a storyboard; that happens when the function is first called and its registry
    // entry is made. Six entries in three sections use this accessor: the first four of Custom UI,
    // Image Rendering Mode under Image View, and Layout Margins under Layout Views. A section may
    // therefore mix sources: Button Subclass sits beside the four storyboard scenes of Custom UI
    // and is given no accessor.
    const StoryboardAccessor mainSB = &UIStoryboard_Catalogue::main;
    // The four entries of the Scroll section share this accessor, and no other section uses it.
    // Each passes only its class, its title and the accessor, with no identifier string, unlike
    // the two shadow scenes of the Layer section. An entry added here for a screen laid out in the
    // same storyboard needs the same accessor as its last argument, because the class and title
    // alone do not say which storyboard holds the scene.
    const StoryboardAccessor scrollViews = &UIStoryboard_Catalogue::scrollViews;
    // Only Image Background Grid takes this accessor; the other ten entries of its section go
    // through screen and name no storyboard. Changing that one entry from scene to screen would
    // drop its link to the storyboard, so the two helpers are not interchangeable even though both
    // begin with a class and a title. If the entry is ever removed, this constant has no other
    // user in the table.
    const StoryboardAccessor collectionViews = &UIStoryboard_Catalogue::collectionViews;
    // Used by the two shadow entries of the Layer section, which also pass a string after the
    // accessor: SimpleShadowPath for the simple one and ComplexShadowPath for the complex one.
    // Those strings are plain text that the compiler cannot check, so a change to one has to be
    // matched by hand wherever the same name is kept. The other four entries of that section use
    // screen and need neither the accessor nor a string.
    const StoryboardAccessor layer = &UIStoryboard_Catalogue::layer;
    // Starts as an empty local and is filled by the single assignment below. Because the whole
    // table is assigned at once, there is no point at which a caller could see a half-built menu,
    // and no later step adds to it or reorders it.
    Menu m;
    // Each element pairs a section title with a braced list of items, and a section of one item
    // still needs the inner braces, as Maps and Alert show. Two entries state how they are shown:
    // Large Title Examples passes Shown::windowRoot and Simple shadow path passes
    // Shown::presented; the others leave that argument out. The helper varies with the class:
    // tableScreen for three entries, pageScreen for one, and navigationScreen with two classes, a
    // navigation controller and a view controller. CustomNavigationViewController has no include
    // of its own name, so its declaration must arrive through another header in the list.
    m.sections = {
        {"Table Views",
         {screen<PlainTableViewController>("Plain Table"),
          screen<SectionedTableViewController>("Table Sections"),
          screen<HeadersFootersTableViewController>("Headers and Footers"),
          screen<HugeHeaderTableViewController>("Huge Header"),
          screen<GroupedTableViewController>("Grouped Table"),
          screen<InsetGroupedTableViewController>("Inset Grouped Table"),
          screen<BuiltInCellsTableViewController>("Built-in Cells"),
          screen<GroupedBuiltInCellsTableViewController>("Grouped Built-in Cells"),
          screen<InsetGroupedBuiltInCellsTableViewController>("Inset Grouped Built-in Cells"),
          screen<NewsViewController>("Custom Table View Cells"),
          screen<MarginsTableViewViewController>("Table with Margins"),
          tableScreen<EditTableViewController>("Edit Table"),
          screen<EditInsetGroupedBuiltInCellsTableViewController>("Edit Inset Grouped Built-in Cells"),
          screen<BackgroundViewTableViewController>("Background Table View"),
          screen<HiddenCellsTableView>("Hidden Cells Table"),
          tableScreen<FullPageCellTableViewController>("Full Page Cell"),
          screen<SelfSizedCellsTableViewController>("Self Sized Cell"),
          screen<ConfiguredLayerCellViewController>("Configured Layer Cell"),
          screen<CollapsingHeaderTableViewController>("Collapsing Header"),
          screen<FABTableViewController>("Floating Buttons"),
          tableScreen<VideoTableViewController>("Video Cells")}},
        {"Collection View Flow Layout",
         {screen<SimpleGridViewController>("Plain Grid"),
          screen<SectionedGridViewController>("Grid Sections"),
          screen<PinnedSectionsGridViewController>("Pinned Grid Sections"),
          screen<CustomSectionsGridViewController>("Grid Custom Sections"),
          screen<MultiPinnedSectionsGridViewController>("Multi-Pinned Grid Custom Sections"),
          scene<ImageBackgroundGridViewController>("Image Background Grid", collectionViews),
          screen<CollectionViewController>("Collection View Controller"),
          screen<CustomizedSubviewsCellViewController>("Customized Cell Subviews View Controller"),
          screen<CalculatedSizeCellsSectionedGridViewController>("Calculated Size Item Grid"),
          screen<ConstraintSizedCellsCollectionViewViewController>("Constraint Sized Collection View Cells"),
          screen<AttributesOverriddenCollectionViewController>("Collection View Flow Layout with Overridden Attributes")}},
        {"Custom Collection View Layout",
         {screen<CircleLayoutViewController>("Circle"),
          screen<OneColumnFlowLayoutTabBarController>("One column flow layout"),
          screen<OneRowCollectionViewViewController>("One row flow layout")}},
        {"Toolbars",
         {screen<BuiltInToolbarViewController>("Built-in Toolbar"),
          screen<ToolbarViewController>("Toolbar"),
          screen<ToolbarAppearanceViewController>("Toolbar Appearance")}},
        {"Navigation Bar",
         {screen<NavigationBarItemsViewController>("Navigation Bar Items"),
          screen<CustomNavigationBarItemsViewController>("Custom Navigation Bar Items"),
          screen<NavigationBarAppearanceViewController>("Navigation Bar Appearance"),
          screen<NavigationItemAppearanceViewController>("Navigation Item Appearance"),
          screen<BarButtonItemProxyAppearanceViewController>("BarButtonItem Proxy"),
          screen<NavigationBarImageTitleViewViewController>("Navigation Bar With Image TitleView"),
          screen<NavigationBarLabelTitleViewViewController>("Navigation Bar With Label TitleView")}},
        {"Navigation Bar Large Title", {screen<LargeTitleExamplesTabBarController>("Large Title Examples", Shown::windowRoot)}},
        {"Tab Bar",
         {screen<TabBarController>("Tab Bar Controller"),
          screen<TabBarProxyAppearanceController>("TabBarItem Proxy"),
          screen<TabBarAppearanceViewController>("TabBar Appearance")}},
        {"Alert", {screen<AlertAndBarItemsViewController>("Alert and UIBarItems")}},
        {"Search",
         {screen<MainTableViewController>("Search Controller"),
          screen<SearchBarAsTableViewHeaderViewController>("Search Bar as Header")}},
        {"Custom UI",
         {scene<CustomButtonViewController>("Custom Button", mainSB),
          scene<CustomFontsViewController>("Custom Fonts", mainSB),
          scene<VectorAnimationBridgedViewController>("Vector Animation Bridged", mainSB),
          scene<VectorAnimationViewController>("Vector Animation", mainSB),
          screen<ButtonSubclassViewController>("Button Subclass")}},
        {"Scroll",
         {scene<ScrollViewViewController>("Scroll View", scrollViews),
          scene<ScrollViewWithHeaderFooterViewController>("Scroll View with Header Footer", scrollViews),
          scene<ContentLayoutGuidesScrollViewController>("Content Layout Scroll", scrollViews),
          scene<LegacyLayoutGuidesScrollViewViewController>("Legacy Layout Scroll", scrollViews)}},
        {"PickerViews",
         {screen<PickerViewController>("Picker View"),
          screen<DatePickerViewController>("Date Picker")}},
        {"View Controllers",
         {screen<DirectChildViewController>("Direct child"),
          screen<IndirectChildViewController>("Indirect child"),
          screen<ModalsViewController>("Modal Presentation"),
          pageScreen<PageViewController>("Page View Controller")}},
        {"Image View", {scene<UIImageViewController>("Image Rendering Mode", mainSB)}},
        {"Stack View",
         {screen<StackViewsViewController>("Inserted Arranged Subviews"),
          screen<StackViewsWithSpacingViewController>("UIStackView With Spacing")}},
        {"Text View and Text Fields",
         {screen<TextViewController>("Text View Links"),
          screen<CustomizedTextFieldViewController>("Customized Text Field")}},
        {"Layer",
         {scene<SimpleCustomShadowViewController>("Simple shadow path", layer, "SimpleShadowPath", Shown::presented),
          scene<ComplexCustomShadowViewController>("Complex shadow path", layer, "ComplexShadowPath"),
          screen<ShapeLayerViewController>("Shape layer"),
          screen<TextLayerViewController>("Text layer"),
          screen<CreateLayerInDrawRectViewController>("Create layer in drawRect"),
          screen<ContentsViewController>("Layer Contents")}},
        {"Core Graphics", {screen<ShapeViewController>("Core Graphics Shape")}},
        {"Menus", {screen<DropDownMenuViewController>("Drop Down Menu")}},
        {"Activity Indicators", {screen<ActivityIndicatorsViewController>("Activity Indicators")}},
        {"Web",
         {screen<SafariViewController>("Safari View Controller"),
          screen<WebViewController>("Web View"),
          screen<WebViewWithJavaScriptViewController>("Web View with javascript"),
          screen<WebViewWithInfiniteLoaderAnimation>("Web View with infinite loader animation"),
          screen<WebViewWithoutScrolling>("Web View without scrolling"),
          screen<WebViewWithFullPageContent>("Web View with full page content"),
          screen<WebViewWithPinnedHeader>("Web View with pinned header")}},
        {"Maps", {screen<MapViewWithRegionViewController>("Map Views")}},
        {"Layout Views",
         {scene<LayoutMarginsViewController>("Layout Margins", mainSB),
          screen<AutoresizingMaskSubviewsViewController>("Autoresizing Mask Subviews")}},
        {"Views with unexpected subviews",
         {navigationScreen<CustomNavigationController, CustomNavigationViewController>("Navigation Controller with subview"),
          screen<UIWindowViewController>("UIWindow subviews order")}},
        {"UIView", {screen<MaskViewController>("Mask View")}},
        {"Embedded Engine",
         {screen<KZTEngineViewController>("Engine View Controller"),
          screen<TabBarWithEngineController>("Engine in Tab Bar View Controller")}},
    };
    // The local is moved or built directly in the caller's object, so returning the large table
    // need not copy it. The accessor constants end with this call, but the functions they point to
    // are static and last as long as the program, so a pointer copied into an item stays valid
    // afterwards.
    return m;
}

}  // namespace kzt
