/*
 * Records bridge calls in a ring of reused slots and answers them with invented handles. Each call
 * takes a slot from Next(), overwrites all its fields and, if it returns an object, gets the
 * handle from Answer(). Because slots are recycled, a field left unset would show the value of an
 * older call.
 */
#include "platform/device/RecordingJavaBackend.h"

#include <algorithm>

namespace cattery {
namespace {

// Arguments a slot has room for from the start: the device calls the game makes take one or two.
constexpr size_t kArgRoom = 4;

}  // namespace

// A capacity of 0 becomes 1, because Next() needs a slot to return and takes head_ modulo the
// capacity.
RecordingJavaBackend::RecordingJavaBackend(size_t capacity)
    : ring_(std::max<size_t>(capacity, 1)), capacity_(std::max<size_t>(capacity, 1)) {
    for (JavaCall& slot : ring_)
        slot.args.reserve(kArgRoom);
}

JavaCall& RecordingJavaBackend::Next() {
    ++total_;
    JavaCall& slot = ring_[head_];
    head_ = (head_ + 1) % capacity_;
    kept_ = std::min(kept_ + 1, capacity_);
    return slot;
}

void RecordingJavaBackend::Copy(JavaCall& call, std::span<const JavaArg> args) {
    call.args.resize(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        if (const int64_t* n = std::get_if<int64_t>(&args[i])) {
            call.args[i] = *n;
        } else {
            const std::string_view text = std::get<std::string_view>(args[i]);
            if (std::string* s = std::get_if<std::string>(&call.args[i]))
                s->assign(text);  // keeps the slot's capacity
            else
                call.args[i] = std::string(text);
        }
    }
}

uint64_t RecordingJavaBackend::Answer(std::string_view member) {
    for (const std::string& m : nullMembers_)
        if (m == member) return 0;
    // Handles count up from 1, so a fresh one differs from the null 0, and asking twice for the
    // same member gives two different objects.
    return nextHandle_++;
}

uint64_t RecordingJavaBackend::GetStaticObject(std::string_view className, std::string_view field) {
    JavaCall& c = Next();
    c.kind = JavaCall::Kind::GetStatic;
    c.className.assign(className);
    c.target = 0;
    c.member.assign(field);
    c.args.clear();
    c.result = Answer(field);
    return c.result;
}

uint64_t RecordingJavaBackend::CallObject(uint64_t target, std::string_view method,
                                          std::span<const JavaArg> args) {
    JavaCall& c = Next();
    c.kind = JavaCall::Kind::CallObject;
    c.className.clear();
    c.target = target;
    c.member.assign(method);
    Copy(c, args);
    c.result = Answer(method);
    return c.result;
}

void RecordingJavaBackend::CallVoid(uint64_t target, std::string_view method, std::span<const JavaArg> args) {
    JavaCall& c = Next();
    c.kind = JavaCall::Kind::CallVoid;
    c.className.clear();
    c.target = target;
    c.member.assign(method);
    Copy(c, args);
    c.result = 0;
}

std::vector<JavaCall> RecordingJavaBackend::Calls() const {
    std::vector<JavaCall> out;
    out.reserve(kept_);
    // Adding capacity_ before subtracting keeps the unsigned value from wrapping. With capacity 4,
    // six calls leave head_ at 2 and kept_ at 4, so the oldest is slot 2; three calls leave both
    // at 3, so it is slot 0.
    const size_t oldest = (head_ + capacity_ - kept_) % capacity_;
    for (size_t i = 0; i < kept_; ++i)
        out.push_back(ring_[(oldest + i) % capacity_]);
    return out;
}

// The slots keep their buffers for reuse. nextHandle_ and the null members stay as they are, so
// handles given out before are not issued again.
void RecordingJavaBackend::Clear() {
    head_ = 0;
    kept_ = 0;
    total_ = 0;
}

void RecordingJavaBackend::AnswerNull(std::string member) {
    nullMembers_.push_back(std::move(member));
}

}  // namespace cattery
