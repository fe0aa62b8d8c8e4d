// Storyboards that hold containers and lists: relationships between scenes, prototype cells and nibs,
// the coder-read attributes of tables, cells, buttons and split views, and storyboards assembled from
// fragments of several files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSError.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISplitViewController.h"
#include "UIKit/UIStoryboard.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITableViewController.h"
#include "support/TestNames.h"

namespace {

// A scratch bundle folder of its own, removed at the end.
struct ScratchBundle {
    std::filesystem::path dir;
    // The process id keeps test processes that run at the same time apart. Clearing the folder
    // first drops whatever an earlier process with the same id left behind. Two instances alive in
    // one process would share the folder, and the first to go would delete the other's files, so a
    // test holds one at a time.
    ScratchBundle() {
        dir = std::filesystem::temp_directory_path() / ("storyboard-containers-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~ScratchBundle() { std::filesystem::remove_all(dir); }
    // Makes the missing parent folders, so a name such as "Main.storyboardc/A.storyboard" needs no
    // preparation. The stream is a temporary that closes at the end of its statement, which puts
    // the text on disk before the next call reads it. A second write to the same name replaces the
    // text.
    void write(const std::string& relative, const std::string& text) const {
        std::filesystem::path p = dir / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    Ref<NSBundle> bundle() const { return NSBundle::bundleWithPath(NSStr(dir.string())); }
};

// The object as a T (nil when it is of another class).
template <class T, class U>
Ref<T> as(const Ref<U>& object) {
    // The result is a Ref of its own, so it can be taken straight from a temporary, such as the
    // return value of an instantiate call.
    return Ref<T>(objc::dyn<T>(object.get()));
}

// Parses with no bundle. A parse failure is reported with the parser's own text; EXPECT is used
// since the ASSERT macros return void and can't stand in a function with a result. The caller then
// goes on with nil.
Ref<UIStoryboard> storyboard(const std::string& xml) {
    std::string error;
    Ref<UIStoryboard> sb = UIStoryboard::storyboardWithXMLString(xml, nullptr, &error);
    EXPECT_TRUE(sb) << error;
    return sb;
}

// Shared by the first four tests. Split leads to Navigation and Detail, and Navigation leads to
// List, so one instantiation of Split has to build four scenes. Loop names itself as its own root
// and is there for the failure test. Destinations of relationships are scene identifiers, while
// the dataSource outlet points to an object id.
const char* kContainers = R"(
<storyboard initialScene="Split">
  <scene identifier="Split">
    <splitViewController id="split" style="doubleColumn">
      <connections>
        <relationship kind="primary" destination="Navigation"/>
        <relationship kind="secondary" destination="Detail"/>
      </connections>
    </splitViewController>
  </scene>
  <scene identifier="Navigation">
    <navigationController id="nav">
      <connections><relationship kind="rootViewController" destination="List"/></connections>
    </navigationController>
  </scene>
  <scene identifier="List">
    <tableViewController id="list">
      <tableView id="table" style="insetGrouped">
        <prototypes>
          <tableViewCell id="proto" reuseIdentifier="Cell" cellStyle="subtitle"/>
        </prototypes>
        <connections><outlet property="dataSource" destination="list"/></connections>
      </tableView>
    </tableViewController>
  </scene>
  <scene identifier="Detail">
    <viewController id="detail" title="Detail">
      <view id="root">
        <subviews><button id="go" title="Go" accessibilityIdentifier="go"/></subviews>
      </view>
    </viewController>
  </scene>
  <scene identifier="Loop">
    <navigationController id="loop">
      <connections><relationship kind="rootViewController" destination="Loop"/></connections>
    </navigationController>
  </scene>
</storyboard>)";

}  // namespace

// Starts at the initial scene and follows each relationship down to its end, checking the class at
// every step, so a break in the chain shows at the link that failed.
TEST(StoryboardContainers, RelationshipsBuildTheSplitNavigationAndListScenes) {
    Ref<UIStoryboard> sb = storyboard(kContainers);
    auto split = as<UISplitViewController>(sb->instantiateInitialViewController());
    ASSERT_TRUE(split);
    EXPECT_EQ(split->style(), UISplitViewControllerStyleDoubleColumn);
    // The column controllers are plain pointers that rely on the split controller's hold on them,
    // so split has to stay alive while they are used.
    auto* nav = objc::dyn<UINavigationController>(split->viewControllerForColumn(UISplitViewControllerColumnPrimary));
    ASSERT_TRUE(nav);
    Ref<NSArray> stack = nav->viewControllers();
    ASSERT_EQ(stack->count(), 1u);
    auto list = as<UITableViewController>(stack->items()[0]);
    ASSERT_TRUE(list);
    UIViewController* detail = split->viewControllerForColumn(UISplitViewControllerColumnSecondary);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->title()->utf8(), "Detail");

    // Each instantiation makes the related scenes anew.
    auto again = as<UISplitViewController>(sb->instantiateInitialViewController());
    ASSERT_TRUE(again);
    // Both split controllers are still held here, so an address can't have been freed and used
    // again: different pointers do mean different objects.
    EXPECT_NE(again->viewControllerForColumn(UISplitViewControllerColumnPrimary), split->viewControllerForColumn(UISplitViewControllerColumnPrimary));
}

TEST(StoryboardContainers, PrototypeCellsAreMadeAtEveryDequeue) {
    Ref<UIStoryboard> sb = storyboard(kContainers);
    auto list = as<UITableViewController>(sb->instantiateViewControllerWithIdentifier("List"_ns));
    ASSERT_TRUE(list);
    Ref<UITableView> table = list->tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->style(), UITableViewStyleInsetGrouped);
    Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(0, 0);
    // Neither cell is handed back to the table between the two calls, so there is nothing to reuse
    // and both must come from the prototype. Holding a while b is made also keeps their addresses
    // distinct.
    Ref<UITableViewCell> a = objc::send(table.get(), UITableView::sel::dequeueReusableCellWithIdentifier_forIndexPath, "Cell"_ns, path.get());
    Ref<UITableViewCell> b = objc::send(table.get(), UITableView::sel::dequeueReusableCellWithIdentifier_forIndexPath, "Cell"_ns, path.get());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    // The style, the identifier and the detail label come from the prototype's attributes, which
    // shows that the cell was built from it and not as a bare cell of the class.
    EXPECT_EQ(a->styleValue(), UITableViewCellStyleSubtitle);
    EXPECT_EQ(a->reuseIdentifier()->utf8(), "Cell");
    EXPECT_TRUE(a->detailTextLabel());
}

TEST(StoryboardContainers, StoryboardButtonsAreSystemButtonsWithTheirTitle) {
    Ref<UIStoryboard> sb = storyboard(kContainers);
    Ref<NSObject> made = sb->instantiateViewControllerWithIdentifier("Detail"_ns);
    auto detail = as<UIViewController>(made);
    ASSERT_TRUE(detail);
    Ref<NSArray> subviews = detail->view()->subviews();
    // The button is the root view's one child, so index 0 below is certain to be it.
    ASSERT_EQ(subviews->count(), 1u);
    auto button = as<UIButton>(subviews->items()[0]);
    ASSERT_TRUE(button);
    // The casts to long let the test compare and print the type as a number.
    EXPECT_EQ(long(objc::send(button.get(), UIButton::sel::buttonType)), long(UIButtonTypeSystem));
    EXPECT_EQ(button->currentTitle()->utf8(), "Go");
}

TEST(StoryboardContainers, RelationshipFailuresNameTheirCause) {
    Ref<UIStoryboard> sb = storyboard(kContainers);
    // Loop's root view controller is Loop again, so following the relationship would never end.
    // The instantiation has to notice this and raise, not recurse until the stack runs out.
    EXPECT_THROW(sb->instantiateViewControllerWithIdentifier("Loop"_ns), objc::Exception);
    // The storyboard itself must load, as the helper expects: a destination is looked up when the
    // scene is made, so the failure belongs to the instantiate call below.
    Ref<UIStoryboard> missing = storyboard(R"(<storyboard><scene identifier="A"><navigationController id="n">
        <connections><relationship kind="rootViewController" destination="Nowhere"/></connections>
        </navigationController></scene></storyboard>)");
    try {
        missing->instantiateViewControllerWithIdentifier("A"_ns);
        // Reached when nothing was thrown. Without it a silent success would pass the test, since
        // the check of the reason sits in the catch block.
        FAIL() << "a relationship to a missing scene must raise";
    } catch (const objc::Exception& e) {
        // Looks for the destination's name within the reason, which leaves the rest of the wording
        // free to change.
        EXPECT_NE(NSException::from(e)->reason()->utf8().find("Nowhere"), std::string::npos);
    }
}

TEST(StoryboardContainers, NibsMakeTheirTopLevelObjectsAnew) {
    ScratchBundle scratch;
    // Two top-level objects, the cell first and the view second; the checks below rely on that
    // order and count.
    scratch.write("Cell.nib", R"(<nib><tableViewCell id="c" reuseIdentifier="cellID" cellStyle="value1"/>
        <view id="v" tag="7"/></nib>)");
    // Cut off inside a tag, so the file exists but can't be parsed. Together with the absent file
    // this covers both ways of getting nil from nibWithNibName, which doesn't raise in either
    // case.
    scratch.write("Broken.nib", "<nib><view");
    Ref<NSBundle> bundle = scratch.bundle();
    Ref<UINib> nib = UINib::nibWithNibName("Cell"_ns, bundle);
    ASSERT_TRUE(nib);
    Ref<NSArray> first = nib->instantiateWithOwner(nullptr);
    Ref<NSArray> second = nib->instantiateWithOwner(nullptr);
    ASSERT_EQ(first->count(), 2u);
    // Both arrays are alive, so different pointers prove that the second call made a new cell.
    EXPECT_NE(first->items()[0].get(), second->items()[0].get());
    auto cell = as<UITableViewCell>(first->items()[0]);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->styleValue(), UITableViewCellStyleValue1);
    EXPECT_FALSE(UINib::nibWithNibName("Broken"_ns, bundle));
    EXPECT_FALSE(UINib::nibWithNibName("Absent"_ns, bundle));

    // A table makes its cells from a registered nib.
    Ref<UITableView> table = UITableView::make(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
    // Registered under the same identifier that the nib's cell carries, and before the dequeue,
    // which needs to know where the cell comes from.
    objc::send(table.get(), UITableView::sel::registerNib_forCellReuseIdentifier, nib.get(), "cellID"_ns);
    Ref<UITableViewCell> dequeued = objc::send(table.get(), UITableView::sel::dequeueReusableCellWithIdentifier, "cellID"_ns);
    ASSERT_TRUE(dequeued);
    // The table was made in code and has no prototypes, so the value1 style can have come from the
    // nib alone.
    EXPECT_EQ(dequeued->styleValue(), UITableViewCellStyleValue1);
}

// A collection view with its layout and background view among the scene's objects, and a prototype
// cell whose subviews go into its content view.
TEST(StoryboardContainers, CollectionViewsTakeTheirLayoutBackgroundAndPrototypeCells) {
    // The layout and the background view lie beside the view controller under objects, and the
    // grid reaches them through outlets. The prototype's constraint refers to the cell by its own
    // id, "proto".
    Ref<UIStoryboard> sb = storyboard(R"(
<storyboard>
  <scene identifier="Grid">
    <viewController id="vc">
      <view id="root">
        <subviews>
          <collectionView id="grid">
            <prototypes>
              <collectionViewCell id="proto" reuseIdentifier="Tile" backgroundColor="red">
                <subviews><label id="text" text="T"/></subviews>
                <constraints>
                  <constraint firstItem="text" firstAttribute="centerX" secondItem="proto" secondAttribute="centerX"/>
                </constraints>
              </collectionViewCell>
            </prototypes>
            <connections>
              <outlet property="collectionViewLayout" destination="layout"/>
              <outlet property="backgroundView" destination="picture"/>
            </connections>
          </collectionView>
        </subviews>
      </view>
    </viewController>
    <objects>
      <collectionViewFlowLayout id="layout" itemSize="80 60" minimumLineSpacing="4" sectionInset="1 2 3 4" scrollDirection="1"/>
      <imageView id="picture" accessibilityIdentifier="picture"/>
    </objects>
  </scene>
</storyboard>)");
    auto vc = as<UIViewController>(sb->instantiateViewControllerWithIdentifier("Grid"_ns));
    ASSERT_TRUE(vc);
    Ref<NSArray> subviews = vc->view()->subviews();
    ASSERT_EQ(subviews->count(), 1u);
    auto grid = as<UICollectionView>(subviews->items()[0]);
    ASSERT_TRUE(grid);
    auto layout = as<UICollectionViewFlowLayout>(grid->collectionViewLayout());
    ASSERT_TRUE(layout);
    using FL = UICollectionViewFlowLayout::sel;
    EXPECT_EQ(NSStringFromCGSize(objc::send(layout.get(), FL::itemSize))->utf8(), "{80, 60}");
    EXPECT_EQ(CGFloat(objc::send(layout.get(), FL::minimumLineSpacing)), 4);
    UIEdgeInsets inset = objc::send(layout.get(), FL::sectionInset);
    // The inset is given as top, left, bottom, right, so "1 2 3 4" puts 2 on the left. A reader
    // that mixed up the order would show here.
    EXPECT_EQ(inset.left, 2);
    EXPECT_EQ(long(objc::send(layout.get(), FL::scrollDirection)), UICollectionViewScrollDirectionHorizontal);
    UIView* background = objc::send(grid.get(), UICollectionView::sel::backgroundView);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->accessibilityIdentifier()->utf8(), "picture");

    Ref<NSIndexPath> path = NSIndexPath::indexPathForItem(0, 0);
    Ref<UICollectionViewCell> a = grid->dequeueReusableCell("Tile"_ns, path), b = grid->dequeueReusableCell("Tile"_ns, path);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->reuseIdentifier()->utf8(), "Tile");
    // The prototype lists its label under subviews, yet it has to arrive in the content view. A
    // count of 1 also shows that nothing else was put there.
    Ref<NSArray> content = a->contentView()->subviews();
    ASSERT_EQ(content->count(), 1u);
    auto text = as<UILabel>(content->items()[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text()->utf8(), "T");
    // The label is named in the prototype's constraint, so its frame must come from constraints
    // and its resizing mask must not be translated into more of them.
    EXPECT_FALSE(text->translatesAutoresizingMaskIntoConstraints());
}

TEST(StoryboardContainers, FragmentsOfAStoryboardAreMergedAndCheckedForTwins) {
    ScratchBundle scratch;
    // At first there is a Main.storyboardc folder and no Main.storyboard file, so the fragments
    // alone have to make up the storyboard.
    scratch.write("Main.storyboardc/A.storyboard",
                  R"(<storyboard initialScene="One"><scene identifier="One"><viewController id="a" title="one"/></scene></storyboard>)");
    scratch.write("Main.storyboardc/B.storyboard",
                  R"(<storyboard><scene identifier="Two"><viewController id="b" title="two"/></scene></storyboard>)");
    Ref<NSBundle> bundle = scratch.bundle();
    Ref<UIStoryboard> main = UIStoryboard::storyboardWithName("Main"_ns, bundle);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->sceneIdentifiers()->count(), 2u);
    // The initial scene is named in fragment A alone and must survive the merge with B, which
    // names none.
    auto initial = as<UIViewController>(main->instantiateInitialViewController());
    ASSERT_TRUE(initial);
    EXPECT_EQ(initial->title()->utf8(), "one");
    auto two = as<UIViewController>(main->instantiateViewControllerWithIdentifier("Two"_ns));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->title()->utf8(), "two");

    // A storyboard file and its fragments: the file's scenes first; a scene given twice is refused.
    scratch.write("Main.storyboard", R"(<storyboard><scene identifier="Zero"><viewController id="z"/></scene></storyboard>)");
    // Loading the same name from the same bundle again must see the file written since, so an
    // earlier result can't simply be handed back.
    Ref<UIStoryboard> withFile = UIStoryboard::storyboardWithName("Main"_ns, bundle);
    ASSERT_TRUE(withFile);
    EXPECT_EQ(as<NSString>(withFile->sceneIdentifiers()->items()[0])->utf8(), "Zero");
    // Fragment B already has a scene Two. This comes last because from here on the folder no
    // longer loads as a storyboard.
    scratch.write("Main.storyboardc/C.storyboard",
                  R"(<storyboard><scene identifier="Two"><viewController id="c"/></scene></storyboard>)");
    EXPECT_FALSE(UIStoryboard::storyboardWithName("Main"_ns, bundle));
}
