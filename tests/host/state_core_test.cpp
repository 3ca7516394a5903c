// What undo in a window rests on: an instance's state taken and put back,
// values, keyframes, flags and the record with its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/assignment.h"
#include "host/core/error.h"
#include "host/core/instance_text.h"
#include "host/core/session.h"

namespace {

using namespace zolhost;

// The parts of a state a user can see.
struct Seen {
    // Each vector holds one entry per parameter, in the order captureState lists them, so the
    // defaulted == compares parameter by parameter and also catches a change in count.
    std::vector<Value> values;
    std::vector<std::vector<Keyframe>> keys;
    std::vector<int32_t> flags;
    std::vector<uint8_t> record;
    bool operator==(const Seen&) const = default;
};

Seen seen(Session& s) {
    Seen out;
    // The true argument is what this helper relies on to have state.record filled, since it is
    // dereferenced below without a check.
    InstanceState state = captureState(s, true);
    for (const ParamState& p : state.params) {
        out.values.push_back(readValue(p.def));
        out.keys.push_back(p.keys);
        out.flags.push_back(p.def.ui_flags);
    }
    out.record = *state.record;
    return out;
}

Composition small() {
    Composition c;
    c.width = 320;
    c.height = 180;
    c.duration = 30;
    return c;
}

TEST(InstanceState, PutsBackValuesKeyframesFlagsAndText) {
    auto s = newSession("typing", small());
    const Seen original = seen(*s);
    // Captured before any change, so restoring it later must give back exactly `original`.
    const InstanceState before = captureState(*s, true);

    Instance& inst = *s->instance;
    ASSERT_EQ(inst.apply(parseAssignment("Effect Type=Pages Scrolling", inst.definitions(), 30)), PF_Err_NONE);
    ASSERT_EQ(inst.apply(parseAssignment("Phase@5=0.25", inst.definitions(), 30)), PF_Err_NONE);
    InstanceState wanted = captureState(*s, true);
    // Only the record's text is changed here, so the restore below has to carry a record whose
    // text differs from the live one and still land on `changed`.
    wanted.record = withTypingText(*wanted.record, "{\\rtf1 Hello}");
    restoreState(*s, wanted);
    const Seen changed = seen(*s);
    ASSERT_NE(changed.values, original.values);
    ASSERT_NE(changed.flags, original.flags) << "Pages Scrolling enables its controls";
    ASSERT_NE(changed.record, original.record);
    // Reads the texts back out of the live record by effect name; the first one must be the text
    // written above.
    ASSERT_EQ(recordTexts("ZOL Quillarine", changed.record).at(0), "{\\rtf1 Hello}");
    // Captured after the restore, so putting it back below must reproduce `changed` as well as
    // `before` reproduces `original`.
    const InstanceState after = captureState(*s, true);

    // Restoring in both directions shows that restore does not depend on the state the session is
    // in at the time.
    restoreState(*s, before);
    EXPECT_EQ(seen(*s), original);
    restoreState(*s, after);
    EXPECT_EQ(seen(*s), changed);
}

TEST(InstanceState, ADamagedRecordChangesNothing) {
    auto s = newSession("typing", small());
    Instance& inst = *s->instance;
    ASSERT_EQ(inst.apply(parseAssignment("Effect Type=Scrolling", inst.definitions(), 30)), PF_Err_NONE);
    const Seen now = seen(*s);
    InstanceState bad = captureState(*s, true);
    // Parameters come from a capture taken with false, and parameter 2 is set to 1 ("Static Text"
    // in the comment), so a restore that went through would change visible values.
    bad.params = captureState(*s, false).params;
    bad.params[2].def.u.pd.value = 1;  // Static Text
    // Two damaged records, three bytes and 24 bytes of 0xFF. Each must throw Error and leave
    // seen() equal to `now`, so restore must reject the record before it touches any parameter.
    for (std::vector<uint8_t> record : {std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>(24, 0xFF)}) {
        bad.record = record;
        EXPECT_THROW(restoreState(*s, bad), Error);
        EXPECT_EQ(seen(*s), now);
    }
}

}  // namespace
