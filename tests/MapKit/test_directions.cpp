// Directions: the offline provider's error, a replaced provider's route, and the completion's turn,
// cancellation and the refusal of a second request while one calculates.
#include <gtest/gtest.h>

#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "MapTestSupport.h"

namespace {

// The tests depend on the source latitude: the replaced provider is expected to see 1.99.
Ref<MKDirectionsRequest> request() {
    Ref<MKDirectionsRequest> r = MKDirectionsRequest::new_();
    r->setSource(MKMapItem::item(MKPlacemark::placemark({1.99, -157.35})));
    r->setDestination(MKMapItem::item(MKPlacemark::placemark({2.01, -157.40})));
    r->setTransportType(MKDirectionsTransportTypeAutomobile);
    return r;
}

// The count tells "not answered yet" from an answer, and is what the tests wait on; the two
// references only hold the latest answer.
struct Answer {
    int calls = 0;
    Ref<MKDirectionsResponse> response;
    Ref<NSError> error;
};

MKDirectionsHandler recordInto(Answer& a) {
    // Captures the Answer by reference, so the Answer has to outlive any turn of the queue on
    // which the handler may still run.
    return [&a](MKDirectionsResponse* r, NSError* e) {
        ++a.calls;
        a.response = r;
        a.error = e;
    };
}

// Restores the offline provider whatever a test installs.
struct ProviderScope {
    // Done in a destructor so that it also happens when a failed ASSERT leaves the test early. The
    // provider belongs to the class, not to one MKDirections object, and would otherwise stay for
    // later tests.
    ~ProviderScope() { MKDirections::setProvider(nullptr); }
};

}  // namespace

TEST(Directions, OfflineRequestsFailOnALaterTurnOfTheMainQueue) {
    objc::clock::VirtualScope clock;
    Ref<MKDirections> directions = MKDirections::directions(request());
    Answer answer;
    directions->calculate(recordInto(answer));
    // The handler must not run inside calculate, even though the offline answer is a plain
    // failure.
    EXPECT_EQ(answer.calls, 0);
    EXPECT_TRUE(directions->isCalculating());
    // The second argument bounds the wait, so a handler that never runs shows up as a wrong count
    // below.
    objc::runloop::runUntil([&] { return answer.calls > 0; }, 1);
    ASSERT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.response);
    ASSERT_TRUE(answer.error);
    EXPECT_TRUE(answer.error->domain()->isEqualToString(MKErrorDomain));
    EXPECT_EQ(answer.error->code(), MKErrorServerFailure);
    EXPECT_TRUE(answer.error->localizedDescription()->isEqualToString("Directions Not Available"));
}

TEST(Directions, AReplacedProviderAnswersWithItsRoute) {
    objc::clock::VirtualScope clock;
    ProviderScope scope;
    CLLocationCoordinate2D path[] = {{1.99, -157.35}, {2.0, -157.37}, {2.01, -157.40}};
    Ref<MKPolyline> line = MKPolyline::polyline(path, 3);
    std::string seenSource;
    // The provider captures locals of this test by reference, so it must not be called once the
    // test has ended; the scope declared above takes it out again.
    MKDirections::setProvider([&](MKDirectionsRequest* r, Ref<NSError>*) -> Ref<MKDirectionsResponse> {
        seenSource = std::to_string(r->source()->placemark()->coordinate().latitude);
        return MKDirectionsResponse::response(r, NSArray::of(MKRoute::route(line, "Main road"_ns, 6000, 600, 1)));
    });
    Answer answer;
    Ref<MKDirections> directions = MKDirections::directions(request());
    directions->calculate(recordInto(answer));
    objc::runloop::runUntil([&] { return answer.calls > 0; }, 1);
    ASSERT_TRUE(answer.response);
    EXPECT_FALSE(answer.error);
    // Both sides go through std::to_string, so the comparison is between equal texts with six
    // decimals, "1.990000".
    EXPECT_EQ(seenSource, std::to_string(1.99));
    ASSERT_EQ(answer.response->routes()->count(), 1u);
    auto* route = answer.response->routes()->at<MKRoute>(0);
    EXPECT_TRUE(route->polyline() == line);
    EXPECT_EQ(route->polyline()->pointCount(), 3u);
}

TEST(Directions, CancelDropsTheAnswerAndASecondRequestWaitsItsTurn) {
    objc::clock::VirtualScope clock;
    Ref<MKDirections> directions = MKDirections::directions(request());
    Answer first, second;
    directions->calculate(recordInto(first));
    directions->calculate(recordInto(second));
    // Waits for both handlers, since both errors are dereferenced below. The second request is
    // refused with its own code, and that refusal leaves the first to end with its usual failure.
    objc::runloop::runUntil([&] { return first.calls > 0 && second.calls > 0; }, 1);
    EXPECT_EQ(second.error->code(), MKErrorLoadingThrottled);
    EXPECT_EQ(first.error->code(), MKErrorServerFailure);

    Answer dropped;
    // The same object is used again: its first request has been answered, so it is free to
    // calculate.
    directions->calculate(recordInto(dropped));
    directions->cancel();
    // Gives the queue time in which an answer that was not dropped would have arrived; without it
    // a count of 0 would prove nothing.
    objc::runloop::runFor(0.5);
    EXPECT_EQ(dropped.calls, 0);
    EXPECT_FALSE(directions->isCalculating());
}
