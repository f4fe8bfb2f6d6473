#pragma once
// The headless device: answers every bridge call with a fresh object and keeps the most recent calls,
// oldest first, for tests and the debug overlay. Its slots are made when it is, so recording a call of a
// few arguments allocates nothing (a text argument too long to keep in place aside), in the first frame
// as in a long run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/device/JavaBridge.h"

namespace cattery {

// A recorded argument; text is copied.
using JavaValue = std::variant<int64_t, std::string>;

struct JavaCall {
    enum class Kind { GetStatic, CallObject, CallVoid };
    Kind kind = Kind::CallVoid;
    std::string className;  // GetStatic only
    uint64_t target = 0;    // the called object; 0 for GetStatic
    std::string member;     // field or method name
    std::vector<JavaValue> args;
    uint64_t result = 0;  // the object handed back; 0 for CallVoid and for null results
};

class RecordingJavaBackend : public JavaBackend {
public:
    explicit RecordingJavaBackend(size_t capacity = 256);

    uint64_t GetStaticObject(std::string_view className, std::string_view field) override;
    uint64_t CallObject(uint64_t target, std::string_view method, std::span<const JavaArg> args) override;
    void CallVoid(uint64_t target, std::string_view method, std::span<const JavaArg> args) override;

    // The kept calls, oldest first: at most the capacity, the latest ones.
    std::vector<JavaCall> Calls() const;
    // Every call since construction or Clear, kept or not.
    uint64_t total() const { return total_; }
    void Clear();
    // Reads of this field and calls of this method answer null from now on: a device without that
    // class member or service.
    void AnswerNull(std::string member);

private:
    JavaCall& Next();
    void Copy(JavaCall& call, std::span<const JavaArg> args);
    uint64_t Answer(std::string_view member);

    std::vector<JavaCall> ring_;  // every slot made up front, with room for a few arguments
    size_t capacity_;
    size_t head_ = 0;  // the slot the next call goes to
    size_t kept_ = 0;  // calls in the ring: the capacity once it has gone round
    uint64_t total_ = 0;
    uint64_t nextHandle_ = 1;
    std::vector<std::string> nullMembers_;
};

}  // namespace cattery
