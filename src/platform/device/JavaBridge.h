#pragma once
// The device bridge, in the shape of a mobile platform's Java bridge: a class by name, its static object
// fields, and calls of object methods with text and 64-bit integer arguments. Every call goes to the
// current world's backend. Headless that is the world's own recorder, which the tests read; the desktop's
// rumble backend plugs in the same way. Object handles belong to the backend that made them: after
// SetBackend, or in another world, they mean nothing, and callers that keep handles compare generation()
// (unique in the process) to know when to fetch them again.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace cattery {

// An argument as the backend receives it; text views are valid only during the call.
using JavaArg = std::variant<int64_t, std::string_view>;

class JavaBackend {
public:
    virtual ~JavaBackend() = default;
    // Handles are non-zero; 0 is the null object (no such class, field or service).
    virtual uint64_t GetStaticObject(std::string_view className, std::string_view field) = 0;
    virtual uint64_t CallObject(uint64_t target, std::string_view method, std::span<const JavaArg> args) = 0;
    virtual void CallVoid(uint64_t target, std::string_view method, std::span<const JavaArg> args) = 0;
};

class RecordingJavaBackend;

class JavaBridge {
public:
    static JavaBackend& Backend();
    // For the current world. Not owned; the caller keeps it alive while it is set. Null goes back to the
    // built-in recorder.
    static void SetBackend(JavaBackend* backend);
    // Changes with every SetBackend.
    static uint64_t generation();
    // The current world's built-in headless backend.
    static RecordingJavaBackend& Recorder();
};

namespace java_detail {

// Java overloads are chosen by exact signature, so integers must be spelt as int64_t (a Java long).
template <class A>
JavaArg ToArg(const A& a) {
    if constexpr (std::is_same_v<A, int64_t>) {
        return a;
    } else {
        static_assert(std::is_convertible_v<const A&, std::string_view>,
                      "bridge arguments are int64_t or text");
        return std::string_view(a);
    }
}

}  // namespace java_detail

// A handle to a Java object; a null handle makes every call a no-op that returns null.
class JavaObject {
public:
    JavaObject() = default;
    explicit JavaObject(uint64_t handle) : handle_(handle) {}

    explicit operator bool() const { return handle_ != 0; }
    uint64_t handle() const { return handle_; }
    bool operator==(const JavaObject&) const = default;

    // R is void or JavaObject.
    template <class R = void, class... A>
    R Call(std::string_view method, const A&... args) const {
        static_assert(std::is_void_v<R> || std::is_same_v<R, JavaObject>,
                      "calls return nothing or an object");
        const std::array<JavaArg, sizeof...(A)> list{java_detail::ToArg(args)...};
        if constexpr (std::is_void_v<R>) {
            if (handle_) JavaBridge::Backend().CallVoid(handle_, method, list);
        } else {
            return handle_ ? JavaObject(JavaBridge::Backend().CallObject(handle_, method, list))
                           : JavaObject();
        }
    }

private:
    uint64_t handle_ = 0;
};

// A Java class by its fully qualified name ("org.example.Player"); an empty name is the null class.
class JavaClass {
public:
    JavaClass() = default;
    explicit JavaClass(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    explicit operator bool() const { return !name_.empty(); }

    // R is JavaObject: the static object fields are all the game reads.
    template <class R>
    R GetStatic(std::string_view field) const {
        static_assert(std::is_same_v<R, JavaObject>, "only static object fields are bridged");
        return name_.empty() ? JavaObject() : JavaObject(JavaBridge::Backend().GetStaticObject(name_, field));
    }

private:
    std::string name_;
};

}  // namespace cattery
