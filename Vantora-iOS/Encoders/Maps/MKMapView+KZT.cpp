/*
 * Records the calls that move or restrict a map view, and describes its polyline overlays and its
 * annotations as encoded strings. Each hooked setter has its arguments turned into a dictionary by
 * a class operation, hands that to the recorder and then runs the previous implementation. The
 * recorder adds the call type and call stack, encodes the record and appends it to a bounded list
 * kept on the map view. Overlays and annotations are not recorded but read from the map when their
 * property is requested. The hooks rely on the builders and the recorder being registered as
 * methods, since they reach them by message.
 */
#include "Encoders/Maps/MKMapView+KZT.h"

#include "Documents/KZTClassImplementationDumper.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Values/NSString+KZT.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSValue.h"
#include "Support/KZT_Swizzle.h"

NSString* const KZTMapViewAPICallsDataArrayPropertyName = "kztMapViewAPICallsDataArray"_ns;
NSString* const KZTMapViewOverlaysDataArrayPropertyName = "kztMapViewOverlaysAndOverlayRenderersDataArray"_ns;
NSString* const KZTMapViewAnnotationsDataArrayPropertyName = "kztMapViewAnnotationsDataArray"_ns;
NSString* const KZTMapViewAPICallsDroppedCountPropertyName = "kztMapViewAPICallsDroppedCount"_ns;

namespace {

using MS = MKMapView::sel;
using KS = MKMapView_KZT::sel;

// Keys of the associated values: the call list, and how many records were dropped from it.
const objc::Sel<Ref<NSNumber>()> kDroppedCallsKey{"kzt_droppedCallsCount"};

// Used as both key and value, so a record made from a null argument still holds an entry that says
// so.
NSString* const kNilMarker = "kztMapViewCallWithNil"_ns;

// Lets the builders below pass a braced list of entries directly.
Ref<NSDictionary> pairs(std::initializer_list<NSDictionary::Entry> entries) { return NSDictionary::dictionaryWithPairs(entries); }

Ref<NSString> hierarchyOf(id object) { return KZTClassImplementationDumper::classHierarchyFor(object); }

// Sends to the MKMapView class instead of calling the function, so whichever implementation is
// registered at run time is used. It fits only operations that take a single object.
Ref<NSDictionary> mapViewClassSend(const objc::Sel<Ref<NSDictionary>(id)>& s, id object) {
    return objc::send(static_cast<id>(MKMapView::class_()), s, object);
}

}  // namespace

Ref<NSString> KZTCIColorString(UIColor* color) {
    if (!color) return nil;
    CGFloat r = 0, g = 0, b = 0, a = 0;
    // UIKit refuses this conversion for colours with no RGB form, such as pattern colours.
    if (!color->getRed(&r, &g, &b, &a)) return nil;
    return NSString::stringWithFormat("%g %g %g %g", r, g, b, a);
}

struct MKMapView_KZT::Impl {
    // The recorder ------------------------------------------------------------------------------
    static Ref<NSMutableArray> kzt_fullCalls(MKMapView* self) {
        // The selector serves only as a unique key for the association.
        Ref<objc_object> list = objc::objc_getAssociatedObject(self, KS::kzt_fullCalls.sel());
        if (auto* calls = objc::dyn<NSMutableArray>(list.get())) return Ref<NSMutableArray>(calls);
        Ref<NSMutableArray> calls = NSMutableArray::array();
        // The list is created on first use, by a recorded call or by a mere read of the property.
        // Storing it before returning matters: later callers must get the same array, or their
        // records would be lost.
        objc::objc_setAssociatedObject(self, KS::kzt_fullCalls.sel(), calls.get(), objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        return calls;
    }
    // Builds one record, encodes it to text and appends it. If either encoding step fails, the
    // whole record is skipped and the dropped count stays as it was, because that count covers
    // only records pushed out by the limit. There is no lock, so calls for one map view have to
    // come one at a time.
    static void kzt_addCallToCallsArray_withCallType(MKMapView* self, NSDictionary* arguments, NSString* type) {
        // The arguments are copied so that the type and stack added below do not end up in the
        // caller's dictionary.
        Ref<NSMutableDictionary> record = arguments ? NSMutableDictionary::dictionaryWithDictionary(Ref<NSDictionary>(arguments))
                                                    : NSMutableDictionary::dictionary();
        // Null arguments arise when a camera, zoom range or boundary setter is called with null.
        if (!arguments) record->setObject(kNilMarker, kNilMarker);
        record->setObject(Ref<NSString>(type), "kztMapViewAPICallType"_ns);
        // The stack is taken synchronously inside the hook, so it leads back to the code that
        // called the setter; taken later, it would show something else.
        Ref<NSArray> stack = NSThread::callStackSymbols();
        Ref<NSString> stackText = kzt_encodedStringFromArray(stack.get());
        if (!stackText) return;
        record->setObject(stackText, "kztMapViewCallStack"_ns);
        // Encoding now freezes the record as text, so the list holds strings and no live map
        // objects.
        Ref<NSString> text = kzt_encodedStringFromJSONObject(record.get());
        if (!text) return;
        Ref<NSMutableArray> calls = objc::send(self, KS::kzt_fullCalls);
        calls->addObject(text);
        // The test follows each append, so the list is at most one over the limit and removing one
        // record is enough. With a limit of 3 and records A, B, C, adding D makes four, and A
        // goes.
        if (calls->count() > KZTMapViewMaxCallRecords) {
            // New records go to the end, so index 0 is the oldest.
            calls->removeObjectAtIndex(0);
            Ref<objc_object> dropped = objc::objc_getAssociatedObject(self, kDroppedCallsKey.sel());
            // The count does not exist until the first drop has been stored below, so this line is
            // logged once for a map view and not for every later drop.
            if (!dropped)
                NSLog("[Vantora] Map view %@ keeps its latest %lu calls; older ones are dropped", kzt_id(self),
                      KZTMapViewMaxCallRecords);
            auto* previous = objc::dyn<NSNumber>(dropped.get());
            // A number object cannot be changed, so a new one replaces it: the first drop stores
            // 1, the second reads 1 and stores 2.
            Ref<NSNumber> count = NSInt(previous ? previous->integerValue() + 1 : 1);
            objc::objc_setAssociatedObject(self, kDroppedCallsKey.sel(), count.get(), objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        }
    }
    // Goes through the message and not the function, so the recorder registered for the map view's
    // class is the one that runs.
    static void record(MKMapView* self, const Ref<NSDictionary>& arguments, NSString* type) {
        objc::send(self, KS::kzt_addCallToCallsArray_withCallType, arguments.get(), type);
    }

    // The argument builders ---------------------------------------------------------------------
    static Ref<NSDictionary> kzt_mapViewRegionDictionaryForRegion(Class, MKCoordinateRegion r) {
        // All four values are stored as doubles in degrees, centre first and then span; no range
        // check is made, so the record shows what the caller passed.
        return pairs({{"kztMapViewRegionCenterLatitude"_ns, NSDouble(r.center.latitude)},
                      {"kztMapViewRegionCenterLongitude"_ns, NSDouble(r.center.longitude)},
                      {"kztMapViewRegionSpanLatitudeDelta"_ns, NSDouble(r.span.latitudeDelta)},
                      {"kztMapViewRegionSpanLongitudeDelta"_ns, NSDouble(r.span.longitudeDelta)}});
    }
    static Ref<NSDictionary> kzt_mapViewCenterCoordinateDictionaryFor(Class, CLLocationCoordinate2D c) {
        return pairs({{"kztMapViewCenterCoordinateLatitude"_ns, NSDouble(c.latitude)},
                      {"kztMapViewCenterCoordinateLongitude"_ns, NSDouble(c.longitude)}});
    }
    // Map rects are in MapKit's projected map points, not degrees, so these numbers cannot be
    // compared with those of a region record.
    static Ref<NSDictionary> kzt_mapViewVisibleMapRectDictionaryFor(Class, MKMapRect r) {
        return pairs({{"kztMapViewVisibleMapRectOriginX"_ns, NSDouble(r.origin.x)},
                      {"kztMapViewVisibleMapRectOriginY"_ns, NSDouble(r.origin.y)},
                      {"kztMapViewVisibleMapRectSizeWidth"_ns, NSDouble(r.size.width)},
                      {"kztMapViewVisibleMapRectSizeHeight"_ns, NSDouble(r.size.height)}});
    }
    static Ref<NSDictionary> kzt_mapViewVisibleMapRectDictionaryFor_edgePadding(Class self, MKMapRect r, UIEdgeInsets pad) {
        // Starts from the plain rect entries, so a padded record can be read like an unpadded one
        // with one key more.
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionaryWithDictionary(kzt_mapViewVisibleMapRectDictionaryFor(self, r));
        Ref<NSValue> insets = NSValue::valueWith(pad);
        // If the insets cannot be archived, the key is left out and the rect is still recorded.
        if (Ref<NSString> archive = kzt_archiveAndBase64EncodeRootObject(insets.get()))
            d->setObject(archive, "kztMapViewVisibleMapRectEdgePaddingInsets"_ns);
        return d;
    }
    // An archive entry; an object that cannot be archived gives the nil marker.
    static Ref<NSDictionary> archiveEntry(id object, NSString* key) {
        // Null is passed on as null, and the recorder then puts in the marker. A null object and
        // one that cannot be archived therefore end up with the same marker entry.
        if (!object) return nil;
        Ref<NSString> archive = kzt_archiveAndBase64EncodeRootObject(object);
        return archive ? pairs({{key, archive}}) : pairs({{kNilMarker, kNilMarker}});
    }
    static Ref<NSDictionary> kzt_mapViewCameraDictionaryFor(Class, id camera) {
        return archiveEntry(camera, "kztMapViewCameraArchiveData"_ns);
    }
    static Ref<NSDictionary> kzt_mapViewCameraZoomRangeDictionaryFor(Class, id range) {
        return archiveEntry(range, "kztMapViewCameraZoomRangeArchiveData"_ns);
    }
    static Ref<NSDictionary> kzt_mapViewCameraBoundaryDictionaryFor(Class, id boundary) {
        return archiveEntry(boundary, "kztMapViewCameraBoundaryArchiveData"_ns);
    }
    // Short form for the three object arguments (camera, zoom range and boundary), whose builders
    // share one signature.
    static Ref<NSDictionary> build(const objc::Sel<Ref<NSDictionary>(id)>& s, id object) { return mapViewClassSend(s, object); }

    // The thirteen setters ----------------------------------------------------------------------
    static inline objc::Imp<void(MKCoordinateRegion)> previousSetRegion;
    // The saved implementations are static, so one set serves all map views. Each signature has to
    // match its setter exactly, because the call passes structs and flags by that type.
    static inline objc::Imp<void(MKCoordinateRegion, bool)> previousSetRegionAnimated;
    static inline objc::Imp<void(CLLocationCoordinate2D)> previousSetCenterCoordinate;
    static inline objc::Imp<void(CLLocationCoordinate2D, bool)> previousSetCenterCoordinateAnimated;
    static inline objc::Imp<void(MKMapRect)> previousSetVisibleMapRect;
    static inline objc::Imp<void(MKMapRect, bool)> previousSetVisibleMapRectAnimated;
    // The only setter here with three arguments; its padding is recorded, unlike its animated
    // flag.
    static inline objc::Imp<void(MKMapRect, UIEdgeInsets, bool)> previousSetVisibleMapRectEdgePaddingAnimated;
    static inline objc::Imp<void(MKMapCamera*)> previousSetCamera;
    static inline objc::Imp<void(MKMapCamera*, bool)> previousSetCameraAnimated;
    static inline objc::Imp<void(MKMapCameraZoomRange*)> previousSetCameraZoomRange;
    static inline objc::Imp<void(MKMapCameraZoomRange*, bool)> previousSetCameraZoomRangeAnimated;
    static inline objc::Imp<void(MKMapCameraBoundary*)> previousSetCameraBoundary;
    static inline objc::Imp<void(MKMapCameraBoundary*, bool)> previousSetCameraBoundaryAnimated;

    // Struct arguments do not fit the single-object helper, so this and the next two wrappers send
    // to the class themselves.
    static Ref<NSDictionary> region(MKCoordinateRegion r) {
        return objc::send(static_cast<id>(MKMapView::class_()), KS::kzt_mapViewRegionDictionaryForRegion, r);
    }
    static Ref<NSDictionary> centre(CLLocationCoordinate2D c) {
        return objc::send(static_cast<id>(MKMapView::class_()), KS::kzt_mapViewCenterCoordinateDictionaryFor, c);
    }
    static Ref<NSDictionary> mapRect(MKMapRect r) {
        return objc::send(static_cast<id>(MKMapView::class_()), KS::kzt_mapViewVisibleMapRectDictionaryFor, r);
    }

    // The pattern of all the setters: record first, then forward the same arguments. Because of
    // this order, a hooked setter that the previous implementation itself calls is recorded after
    // this one, so the list reads from outer to inner.
    static void setRegion(MKMapView* self, MKCoordinateRegion r) {
        record(self, region(r), "kztMKMapViewSetRegion"_ns);
        previousSetRegion(self, MS::setRegion, r);
    }
    static void setRegion_animated(MKMapView* self, MKCoordinateRegion r, bool animated) {
        // Only the region goes into the record. The type tells that the animated variant was
        // called, but not whether the flag was true or false; the same goes for the other animated
        // setters.
        record(self, region(r), "kztMKMapViewSetRegionAnimated"_ns);
        previousSetRegionAnimated(self, MS::setRegion_animated, r, animated);
    }
    static void setCenterCoordinate(MKMapView* self, CLLocationCoordinate2D c) {
        record(self, centre(c), "kztMKMapViewSetCenterCoordinate"_ns);
        previousSetCenterCoordinate(self, MS::setCenterCoordinate, c);
    }
    static void setCenterCoordinate_animated(MKMapView* self, CLLocationCoordinate2D c, bool animated) {
        // The type string is what separates this record from one of the plain setter, since the
        // arguments are built in the same way.
        record(self, centre(c), "kztMKMapViewSetCenterCoordinateAnimated"_ns);
        previousSetCenterCoordinateAnimated(self, MS::setCenterCoordinate_animated, c, animated);
    }
    static void setVisibleMapRect(MKMapView* self, MKMapRect r) {
        record(self, mapRect(r), "kztMKMapViewSetVisibleMapRect"_ns);
        previousSetVisibleMapRect(self, MS::setVisibleMapRect, r);
    }
    static void setVisibleMapRect_animated(MKMapView* self, MKMapRect r, bool animated) {
        record(self, mapRect(r), "kztMKMapViewSetVisibleMapRectAnimated"_ns);
        previousSetVisibleMapRectAnimated(self, MS::setVisibleMapRect_animated, r, animated);
    }
    // Has a builder of its own because the padding changes which region becomes visible, so the
    // rect alone would not describe the call.
    static void setVisibleMapRect_edgePadding_animated(MKMapView* self, MKMapRect r, UIEdgeInsets pad, bool animated) {
        Ref<NSDictionary> args =
            objc::send(static_cast<id>(MKMapView::class_()), KS::kzt_mapViewVisibleMapRectDictionaryFor_edgePadding, r, pad);
        record(self, args, "kztMKMapViewSetVisibleMapRectEdgePaddingAnimated"_ns);
        previousSetVisibleMapRectEdgePaddingAnimated(self, MS::setVisibleMapRect_edgePadding_animated, r, pad, animated);
    }
    static void setCamera(MKMapView* self, MKMapCamera* c) {
        // The camera is archived at the moment of the call, so later changes to the same camera
        // object do not alter the record.
        record(self, build(KS::kzt_mapViewCameraDictionaryFor, c), "kztMKMapViewSetCamera"_ns);
        previousSetCamera(self, MS::setCamera, c);
    }
    static void setCamera_animated(MKMapView* self, MKMapCamera* c, bool animated) {
        record(self, build(KS::kzt_mapViewCameraDictionaryFor, c), "kztMKMapViewSetCameraAnimated"_ns);
        previousSetCameraAnimated(self, MS::setCamera_animated, c, animated);
    }
    static void setCameraZoomRange(MKMapView* self, MKMapCameraZoomRange* r) {
        // Null is a valid argument, with which MapKit goes back to the default zoom range; it is
        // recorded with the marker and still forwarded.
        record(self, build(KS::kzt_mapViewCameraZoomRangeDictionaryFor, r), "kztMKMapViewSetCameraZoomRange"_ns);
        previousSetCameraZoomRange(self, MS::setCameraZoomRange, r);
    }
    static void setCameraZoomRange_animated(MKMapView* self, MKMapCameraZoomRange* r, bool animated) {
        record(self, build(KS::kzt_mapViewCameraZoomRangeDictionaryFor, r), "kztMKMapViewSetCameraZoomRangeAnimated"_ns);
        previousSetCameraZoomRangeAnimated(self, MS::setCameraZoomRange_animated, r, animated);
    }
    static void setCameraBoundary(MKMapView* self, MKMapCameraBoundary* b) {
        // Null removes the boundary in MapKit, so it too is both recorded and forwarded.
        record(self, build(KS::kzt_mapViewCameraBoundaryDictionaryFor, b), "kztMKMapViewSetCameraBoundary"_ns);
        previousSetCameraBoundary(self, MS::setCameraBoundary, b);
    }
    static void setCameraBoundary_animated(MKMapView* self, MKMapCameraBoundary* b, bool animated) {
        record(self, build(KS::kzt_mapViewCameraBoundaryDictionaryFor, b), "kztMKMapViewSetCameraBoundaryAnimated"_ns);
        previousSetCameraBoundaryAnimated(self, MS::setCameraBoundary_animated, b, animated);
    }

    // Every line ties three things together: the replacement, the selector and the saved
    // implementation. A mismatch would forward a call to the wrong setter or with the wrong
    // argument types, so a new setter needs all three, and its own type string as well.
    static void installHooks(Class cls) {
        previousSetRegion = KZTReplaceMethod<&Impl::setRegion>(cls, MS::setRegion);
        previousSetRegionAnimated = KZTReplaceMethod<&Impl::setRegion_animated>(cls, MS::setRegion_animated);
        previousSetCenterCoordinate = KZTReplaceMethod<&Impl::setCenterCoordinate>(cls, MS::setCenterCoordinate);
        previousSetCenterCoordinateAnimated =
            KZTReplaceMethod<&Impl::setCenterCoordinate_animated>(cls, MS::setCenterCoordinate_animated);
        previousSetVisibleMapRect = KZTReplaceMethod<&Impl::setVisibleMapRect>(cls, MS::setVisibleMapRect);
        previousSetVisibleMapRectAnimated = KZTReplaceMethod<&Impl::setVisibleMapRect_animated>(cls, MS::setVisibleMapRect_animated);
        // Plain, animated and padded variants are separate selectors, so hooking one does not by
        // itself catch calls to another.
        previousSetVisibleMapRectEdgePaddingAnimated =
            KZTReplaceMethod<&Impl::setVisibleMapRect_edgePadding_animated>(cls, MS::setVisibleMapRect_edgePadding_animated);
        previousSetCamera = KZTReplaceMethod<&Impl::setCamera>(cls, MS::setCamera);
        previousSetCameraAnimated = KZTReplaceMethod<&Impl::setCamera_animated>(cls, MS::setCamera_animated);
        previousSetCameraZoomRange = KZTReplaceMethod<&Impl::setCameraZoomRange>(cls, MS::setCameraZoomRange);
        previousSetCameraZoomRangeAnimated =
            KZTReplaceMethod<&Impl::setCameraZoomRange_animated>(cls, MS::setCameraZoomRange_animated);
        previousSetCameraBoundary = KZTReplaceMethod<&Impl::setCameraBoundary>(cls, MS::setCameraBoundary);
        previousSetCameraBoundaryAnimated = KZTReplaceMethod<&Impl::setCameraBoundary_animated>(cls, MS::setCameraBoundary_animated);
    }

    // Overlays ----------------------------------------------------------------------------------
    static Ref<NSDictionary> kzt_mapViewOverlayDictionaryFor(Class self, id overlay) {
        // Polylines and their subclasses are the one overlay kind described. Any other kind, such
        // as a circle or polygon, gives null, which makes the encoder leave that overlay out.
        if (!objc::isKindOf<MKPolyline>(overlay)) return nil;
        return objc::send(static_cast<id>(self), KS::kzt_mapViewPolylineOverlayDictionaryFor, overlay);
    }
    static Ref<NSDictionary> kzt_mapViewPolylineOverlayDictionaryFor(Class, id overlay) {
        // Checked again because this operation can also be sent directly, without the dispatching
        // one above.
        auto* line = objc::dyn<MKPolyline>(overlay);
        if (!line) return nil;
        Ref<NSMutableArray> points = NSMutableArray::array();
        // The array belongs to the polyline and is only read here, while the overlay is held by
        // the caller.
        const MKMapPoint* p = line->points();
        // The count is read once, and a null array gives an empty point list. Points (10, 20) and
        // (30, 40) give two dictionaries in that order; the order matters because it defines the
        // line.
        for (unsigned long i = 0, n = line->pointCount(); p && i < n; ++i)
            points->addObject(pairs({{"kztMapViewOverlayPointX"_ns, NSDouble(p[i].x)}, {"kztMapViewOverlayPointY"_ns, NSDouble(p[i].y)}}));
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
        d->setObject(points, "kztMapViewOverlayPoints"_ns);
        // An absent title or subtitle leaves its key out, so no null is ever put into the
        // dictionary.
        if (Ref<NSString> title = MKAnnotationTitle(overlay)) d->setObject(title, "kztMapViewOverlayTitle"_ns);
        if (Ref<NSString> subtitle = MKAnnotationSubtitle(overlay)) d->setObject(subtitle, "kztMapViewOverlaySubtitle"_ns);
        // Keeps the class ancestry, so that a polyline subclass can still be told from a plain
        // polyline.
        d->setObject(hierarchyOf(overlay), "kztMapViewOverlayClassHierarchy"_ns);
        return d;
    }
    static Ref<NSDictionary> kzt_mapViewOverlayRendererDictionaryFor(Class self, id renderer) {
        // Mirrors the overlay check: a renderer that is not a polyline renderer gives null, and
        // its overlay is left out with it.
        if (!objc::isKindOf<MKPolylineRenderer>(renderer)) return nil;
        return objc::send(static_cast<id>(self), KS::kzt_mapViewPolylineRendererDictionaryFor, renderer);
    }
    static Ref<NSDictionary> kzt_mapViewPolylineRendererDictionaryFor(Class, id object) {
        auto* r = objc::dyn<MKPolylineRenderer>(object);
        if (!r) return nil;
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
        // Both colours are held in local references, so they stay alive while their text is made.
        Ref<UIColor> fill = r->fillColor(), stroke = r->strokeColor();
        // A colour that is unset or has no RGB form leaves out its key only; the other renderer
        // settings are still written.
        if (Ref<NSString> text = KZTCIColorString(fill.get())) d->setObject(text, "kztMapViewOverlayRendererFillColor"_ns);
        if (Ref<NSString> text = KZTCIColorString(stroke.get())) d->setObject(text, "kztMapViewOverlayRendererStrokeColor"_ns);
        // Stored as the renderer gives it, an array of numbers; a solid line without a pattern has
        // no such key.
        if (Ref<NSArray> dashes = r->lineDashPattern()) d->setObject(dashes, "kztMapViewOverlayRendererLineDashPattern"_ns);
        d->setObject(NSDouble(r->lineWidth()), "kztMapViewOverlayRendererLineWidth"_ns);
        // Join and cap are enumerations and are written as their integer values.
        d->setObject(NSNumber::numberWithInt(r->lineJoin()), "kztMapViewOverlayRendererLineJoin"_ns);
        d->setObject(NSNumber::numberWithInt(r->lineCap()), "kztMapViewOverlayRendererLineCap"_ns);
        d->setObject(NSDouble(r->miterLimit()), "kztMapViewOverlayRendererMiterLimit"_ns);
        d->setObject(NSDouble(r->lineDashPhase()), "kztMapViewOverlayRendererLineDashPhase"_ns);
        d->setObject(hierarchyOf(object), "kztMapViewOverlayRendererClassHierarchy"_ns);
        return d;
    }
    static Ref<NSString> kzt_encodeOverlay_withOverlayRenderer_inLevel(MKMapView*, id overlay, id renderer, long level) {
        // MapKit has no renderer for an overlay until the delegate has supplied one, so such an
        // overlay is skipped.
        if (!overlay || !renderer) return nil;
        Ref<NSDictionary> o = mapViewClassSend(KS::kzt_mapViewOverlayDictionaryFor, overlay);
        Ref<NSDictionary> r = mapViewClassSend(KS::kzt_mapViewOverlayRendererDictionaryFor, renderer);
        // Both halves are required: a polyline drawn by some other kind of renderer yields no
        // record at all, not a record with one half.
        if (!o || !r) return nil;
        // The level is stored beside the two dictionaries, since neither the overlay nor the
        // renderer description contains it.
        Ref<NSDictionary> record = pairs({{"kztMapViewOverlayLevel"_ns, NSInt(level)},
                                          {"kztMapViewOverlayDictionary"_ns, o},
                                          {"kztMapViewOverlayRendererDictionary"_ns, r}});
        return kzt_encodedStringFromJSONObject(record.get());
    }
    static Ref<NSArray> kzt_encodeOverlaysAndOverlayRenderersInLevel(MKMapView* self, long level) {
        Ref<NSMutableArray> out = NSMutableArray::array();
        // The array is kept in a local reference for as long as the loop walks its items.
        Ref<NSArray> overlays = self->overlaysInLevel(level);
        for (id overlay : overlays->items()) {
            MKOverlayRenderer* renderer = self->rendererForOverlay(overlay);
            Ref<NSString> text = objc::send(self, KS::kzt_encodeOverlay_withOverlayRenderer_inLevel, overlay,
                                            static_cast<id>(renderer), level);
            // Overlays that could not be described are passed over, so the result may be shorter
            // than the map's own list while the order of the rest is kept.
            if (text) out->addObject(text);
        }
        return out;
    }
    static Ref<NSArray> kzt_overlaysAndOverlayRenderers(MKMapView* self) {
        // The level above roads comes first because MapKit draws it beneath the level above
        // labels, so the joined list runs from lower to upper.
        Ref<NSArray> roads = objc::send(self, KS::kzt_encodeOverlaysAndOverlayRenderersInLevel, long(MKOverlayLevelAboveRoads));
        Ref<NSArray> labels = objc::send(self, KS::kzt_encodeOverlaysAndOverlayRenderersInLevel, long(MKOverlayLevelAboveLabels));
        Ref<NSArray> all = roads->arrayByAddingObjectsFromArray(labels.get());
        // An empty result becomes null, so a map without describable overlays has no value for
        // this property.
        return all->count() ? all : nil;
    }

    // Annotations -------------------------------------------------------------------------------
    static Ref<NSDictionary> kzt_mapViewAnnotationDictionaryFor(Class, id annotation) {
        if (!annotation) return nil;
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
        // Title and subtitle are optional in the MKAnnotation protocol, so they are read through
        // helpers and added only when present.
        if (Ref<NSString> title = MKAnnotationTitle(annotation)) d->setObject(title, "kztMapViewAnnotationTitle"_ns);
        if (Ref<NSString> subtitle = MKAnnotationSubtitle(annotation)) d->setObject(subtitle, "kztMapViewAnnotationSubtitle"_ns);
        // The coordinate is the required member of the protocol, so it is sent without asking
        // whether the annotation implements it.
        CLLocationCoordinate2D c = objc::send(annotation, MKAnnotationSels::coordinate);
        d->setObject(NSDouble(c.latitude), "kztMapViewAnnotationCoordinateLatitude"_ns);
        d->setObject(NSDouble(c.longitude), "kztMapViewAnnotationCoordinateLongitude"_ns);
        d->setObject(hierarchyOf(annotation), "kztMapViewAnnotationClassHierarchy"_ns);
        return d;
    }
    static Ref<NSString> kzt_encodeAnnotation_withAnnotationView(MKMapView*, id annotation, id view) {
        // MapKit returns no view for an annotation that is not currently displayed, so only
        // annotations with a view are encoded.
        if (!annotation || !view) return nil;
        Ref<NSDictionary> base = mapViewClassSend(KS::kzt_mapViewAnnotationDictionaryFor, annotation);
        if (!base) return nil;
        // A mutable copy is taken so that the identifier can be added without touching the
        // dictionary the class operation returned.
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionaryWithDictionary(base);
        // Ties the annotation to its view, so the record can be matched with what is captured for
        // that view.
        d->setObject(kzt_id(view), "kztMapViewAnnotationViewObjectID"_ns);
        return kzt_encodedStringFromJSONObject(d.get());
    }
    static Ref<NSArray> kzt_annotations(MKMapView* self) {
        Ref<NSMutableArray> out = NSMutableArray::array();
        Ref<NSArray> annotations = self->annotations();
        for (id annotation : annotations->items()) {
            // Asks for the view that exists now; the answer can differ from one request to the
            // next as the user scrolls the map.
            MKAnnotationView* view = self->viewForAnnotation(annotation);
            Ref<NSString> text = objc::send(self, KS::kzt_encodeAnnotation_withAnnotationView, annotation, static_cast<id>(view));
            if (text) out->addObject(text);
        }
        // As with overlays, null stands for an empty list. The recorded calls differ: they are
        // returned as an array even when there are none.
        return out->count() ? Ref<NSArray>(out) : nil;
    }

    // The protocol ------------------------------------------------------------------------------
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        // The inherited entries come first, and the four map entries are appended to them.
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, MKMapView::class_());
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTMapViewAPICallsDataArrayPropertyName, "NSArray"_ns, KZTLogicalPropertyTypeCustom,
                                          KZTPropertyFormatCustom),
                   KZTPropertyDescription(KZTMapViewOverlaysDataArrayPropertyName, "NSArray"_ns, KZTLogicalPropertyTypeCustom,
                                          KZTPropertyFormatCustom),
                   KZTPropertyDescription(KZTMapViewAnnotationsDataArrayPropertyName, "NSArray"_ns,
                                          KZTLogicalPropertyTypeCustom, KZTPropertyFormatCustom),
                   KZTPropertyDescription(KZTMapViewAPICallsDroppedCountPropertyName, "NSInteger"_ns,
                                          KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (auto* map = objc::dyn<MKMapView>(object)) {
            if (name == KZTMapViewAPICallsDataArrayPropertyName) {
                Ref<NSMutableArray> calls = objc::send(map, KS::kzt_fullCalls);
                // Hands out a copy, so calls recorded afterwards do not change an array that is
                // already being written out.
                return NSArray::arrayWithArray(calls);
            }
            // Encoded anew on each request, so the cost grows with the number of overlays and
            // their points.
            if (name == KZTMapViewOverlaysDataArrayPropertyName) return objc::send(map, KS::kzt_overlaysAndOverlayRenderers);
            if (name == KZTMapViewAnnotationsDataArrayPropertyName) return objc::send(map, KS::kzt_annotations);
            if (name == KZTMapViewAPICallsDroppedCountPropertyName) {
                Ref<objc_object> dropped = objc::objc_getAssociatedObject(map, kDroppedCallsKey.sel());
                // Null until the first record is dropped, so a map view under the limit has no
                // value here, not a zero.
                return Ref<NSObject>(objc::dyn<NSNumber>(dropped.get()));
            }
        }
        // Takes every other name, and any object that is not a map view.
        return KZTBaseValueForProperty(self, MKMapView::class_(), name, object);
    }

    // The class side of the registration. The hooked setters send the region, centre, rect and
    // camera builders to the class, so leaving one out here would make a setter send an unknown
    // selector. Rename a builder together with its selector.
    static void registerClassOperations(Class cls) {
        using PS = KZTObjectProtocol::sel;
        objc::methods(cls, {
            objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
            objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
            OBJC_CLASS_METHOD(kzt_mapViewRegionDictionaryForRegion),
            OBJC_CLASS_METHOD(kzt_mapViewCenterCoordinateDictionaryFor),
            OBJC_CLASS_METHOD(kzt_mapViewVisibleMapRectDictionaryFor),
            OBJC_CLASS_METHOD(kzt_mapViewVisibleMapRectDictionaryFor_edgePadding),
            OBJC_CLASS_METHOD(kzt_mapViewCameraDictionaryFor),
            OBJC_CLASS_METHOD(kzt_mapViewCameraZoomRangeDictionaryFor),
            OBJC_CLASS_METHOD(kzt_mapViewCameraBoundaryDictionaryFor),
            OBJC_CLASS_METHOD(kzt_mapViewOverlayDictionaryFor),
            OBJC_CLASS_METHOD(kzt_mapViewPolylineOverlayDictionaryFor),
            OBJC_CLASS_METHOD(kzt_mapViewOverlayRendererDictionaryFor),
            OBJC_CLASS_METHOD(kzt_mapViewPolylineRendererDictionaryFor),
            OBJC_CLASS_METHOD(kzt_mapViewAnnotationDictionaryFor),
        });
    }
};

OBJC_CATEGORY(MKMapView, KZT) {
    using Impl = MKMapView_KZT::Impl;
    using sel = MKMapView_KZT::sel;
    // The instance side. The recorder and the call list must be among these, because each hooked
    // setter reaches them by message before it forwards the call.
    objc::methods(cls, {
        OBJC_METHOD(kzt_addCallToCallsArray_withCallType),
        OBJC_METHOD(kzt_fullCalls),
        OBJC_METHOD(kzt_overlaysAndOverlayRenderers),
        OBJC_METHOD(kzt_encodeOverlaysAndOverlayRenderersInLevel),
        OBJC_METHOD(kzt_encodeOverlay_withOverlayRenderer_inLevel),
        OBJC_METHOD(kzt_annotations),
        OBJC_METHOD(kzt_encodeAnnotation_withAnnotationView),
    });
    // Kept inside Impl next to the builders it lists, and called here so that one category block
    // registers both sides.
    Impl::registerClassOperations(cls);
}

// Replaces the setters at load, apart from the registration above. A hooked setter needs both: the
// saved implementation from here and the methods from there.
OBJC_CATEGORY_LOAD(MKMapView, KZT) { MKMapView_KZT::Impl::installHooks(cls); }
