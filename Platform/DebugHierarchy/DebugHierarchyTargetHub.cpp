/*
 * Runs debug hierarchy requests against one table of remembered objects. Each request gets a
 * RequestRun over the hub's table; its actions are sent that run in array order, and the run's
 * answer is returned as data, a nil answer becoming an error. Because the table belongs to the hub
 * and not to the run, what one request leaves there serves the next.
 */
#include "DebugHierarchy/DebugHierarchyTargetHub.h"

#include "DebugHierarchy/DebugHierarchyTargetHub_internal.h"

DebugHierarchyTargetHub::~DebugHierarchyTargetHub() = default;

struct DebugHierarchyTargetHub::Impl {
    static DebugHierarchyTargetHub* sharedHub(Class) {
        // The lambda runs once, on the first call, so later calls get the same hub with its table
        // already made.
        static DebugHierarchyTargetHub* const hub = [] {
            Ref<DebugHierarchyTargetHub> made = DebugHierarchyTargetHub::new_();
            made->table_ = std::make_unique<dbg::HubTable>();
            made->makeImmortal();
            return made.release();
        }();
        return hub;
    }

    static Ref<NSData> performRequest_error(DebugHierarchyTargetHub* self, DebugHierarchyRequest* request,
                                            Ref<NSError>* error) {
        if (!request) {
            if (error) *error = dbg::error(DebugHierarchyErrorBadRequest, "No request");
            return nil;
        }
        // The run keeps a reference to the table, so it has to exist first; a hub made without
        // sharedHub gets its table here.
        if (!self->table_) self->table_ = std::make_unique<dbg::HubTable>();
        dbg::RequestRun run(*self->table_, request);
        Ref<NSArray> actions = request->actions();
        for (auto* action : actions->of<DebugHierarchyAction>()) objc::send(action, DebugHierarchyAction::sel::performInRun, &run);
        Ref<NSData> data = run.answer();
        if (!data && error)  // as Foundation's JSON writer describes a value it cannot write
            *error = dbg::error(DebugHierarchyErrorAnswer, "The data couldn’t be written because it isn’t in the correct format.");
        return data;
    }

    static void setKeepsRecordsBetweenRequests(DebugHierarchyTargetHub* self, bool keeps) {
        if (!self->table_) self->table_ = std::make_unique<dbg::HubTable>();
        self->table_->keepsRecords = keeps;
        if (!keeps) self->table_->dropKeptRecords();
    }
};

OBJC_IMPLEMENTATION(DebugHierarchyTargetHub) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(sharedHub),
        OBJC_METHOD(performRequest_error),
        OBJC_METHOD(setKeepsRecordsBetweenRequests),
    });
}
