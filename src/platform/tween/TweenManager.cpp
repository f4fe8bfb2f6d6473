#include "platform/tween/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "platform/core/LiveCount.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace cattery {
namespace {

glm::quat ToQuat(const glm::vec4& v) {
    return glm::quat(v.w, v.x, v.y, v.z);
}
glm::vec4 FromQuat(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
glm::vec3 Xyz(const glm::vec4& v) {
    return {v.x, v.y, v.z};
}

// The rotation whose forward (+z) axis points from `from` to `point`, as Transform::LookAt turns.
glm::quat LookRotation(const glm::vec3& from, const glm::vec3& point, glm::vec3 up,
                       const glm::quat& current) {
    glm::vec3 dir = point - from;
    if (glm::dot(dir, dir) < 1e-12f) return current;
    dir = glm::normalize(dir);
    up = glm::dot(up, up) < 1e-12f ? glm::vec3(0, 1, 0) : glm::normalize(up);
    if (std::abs(glm::dot(dir, up)) > 0.9999f) up = glm::vec3(0, 0, 1);
    return glm::quatLookAtLH(dir, up);
}

enum PlaceMode { kAppend, kJoin, kInsert };

}  // namespace

TweenManager::TweenManager() {
    LiveMade(Live::TweenManagers);
}
TweenManager::~TweenManager() {
    LiveGone(Live::TweenManagers);
}

namespace {
// Its address is the manager's stage key in a scene.
constexpr char kStageKey = 0;
}  // namespace

TweenManager* TweenManager::Find(const Scene& scene) {
    return static_cast<TweenManager*>(scene.FindStage(&kStageKey));
}

TweenManager& TweenManager::Of(Scene& scene) {
    if (TweenManager* m = Find(scene)) return *m;
    return static_cast<TweenManager&>(scene.AddStage(&kStageKey, std::make_unique<TweenManager>()));
}

// ---- pool -----------------------------------------------------------------------------------------

void TweenManager::Grow() {
    chunks_.push_back(std::make_unique<Chunk>());
    const uint32_t base = static_cast<uint32_t>((chunks_.size() - 1) * kChunk);
    for (uint32_t j = kChunk; j-- > 0;) {
        L(base + j).next = freeHead_;
        freeHead_ = base + j;
    }
}

uint32_t TweenManager::Allocate() {
    if (freeHead_ == kNone) Grow();
    const uint32_t i = freeHead_;
    Links& l = L(i);
    freeHead_ = l.next;
    const uint32_t gen = l.gen;
    l = Links{};
    l.gen = gen;
    Hot& h = H(i);
    h = Hot{};
    h.state = State::Waiting;
    h.start = Time::frameTime();
    return i;
}

void TweenManager::Release(uint32_t i) {
    Links& l = L(i);
    for (uint32_t c = l.firstChild; c != kNone;) {
        const uint32_t next = L(c).next;
        Release(c);
        c = next;
    }
    Callbacks& c = C(i);
    c.onComplete.Reset();
    c.onUpdate.Reset();
    c.onValue.Reset();
    Hot& h = H(i);
    h.target = nullptr;
    h.state = State::Free;
    if (++l.gen == 0) l.gen = 1;
    l.next = freeHead_;
    freeHead_ = i;
}

void TweenManager::Reserve(size_t n) {
    while (capacity() < n)
        Grow();
    running_.reserve(n);
    pending_.reserve(n);
}

bool TweenManager::IsLive(TweenId id) const {
    if (id.gen == 0 || id.index >= capacity() || L(id.index).gen != id.gen) return false;
    const State s = H(id.index).state;
    return s == State::Waiting || s == State::Running;
}

bool TweenManager::IsOpenSequence(uint32_t i) const {
    const Hot& h = H(i);
    return h.kind == TweenKind::Sequence && h.state == State::Waiting && L(i).parent == kNone;
}

double TweenManager::Length(uint32_t i) const {
    return H(i).kind == TweenKind::Sequence ? L(i).length : static_cast<double>(H(i).duration);
}

// ---- creation and settings ------------------------------------------------------------------------

TweenId TweenManager::Create(TweenKind kind, Transform* target, LifeId owner, float duration,
                             const glm::vec4& from, const glm::vec4& to, uint8_t axis) {
    const uint32_t i = Allocate();
    Hot& h = H(i);
    h.kind = kind;
    h.target = target;
    h.life = owner;
    h.duration = std::max(0.0f, duration);
    h.invDuration = h.duration > 0.0f ? 1.0f / h.duration : 0.0f;
    h.from = from;
    h.to = to;
    h.flags = static_cast<uint8_t>(axis << kAxisShift);
    // A world move or turn writes this end exactly, even when completed before it starts.
    L(i).worldTo = to;
    pending_.push_back(i);
    ++live_;
    return {i, L(i).gen};
}

TweenId TweenManager::CreateSequence(LifeId owner) {
    return Create(TweenKind::Sequence, nullptr, owner, 0.0f, glm::vec4(0.0f), glm::vec4(0.0f));
}

void TweenManager::SetEase(TweenId id, Ease e) {
    if (IsLive(id)) H(id.index).ease = e;
}

void TweenManager::SetDelay(TweenId id, float seconds) {
    if (!IsLive(id)) return;
    Hot& h = H(id.index);
    Links& l = L(id.index);
    if (h.state != State::Waiting || l.parent != kNone) return;
    seconds = std::max(0.0f, seconds);
    h.start += static_cast<double>(seconds) - l.delay;
    l.delay = seconds;
}

void TweenManager::SetOnComplete(TweenId id, TweenCallback cb) {
    if (!IsLive(id)) return;
    Hot& h = H(id.index);
    h.flags = cb ? (h.flags | kHasComplete) : (h.flags & ~kHasComplete);
    C(id.index).onComplete = std::move(cb);
}

void TweenManager::SetOnUpdate(TweenId id, TweenCallback cb) {
    if (!IsLive(id)) return;
    Hot& h = H(id.index);
    h.flags = cb ? (h.flags | kHasUpdate) : (h.flags & ~kHasUpdate);
    C(id.index).onUpdate = std::move(cb);
}

void TweenManager::SetOnValue(TweenId id, TweenFloatCallback cb) {
    if (!IsLive(id)) return;
    Hot& h = H(id.index);
    h.flags = cb ? (h.flags | kHasValue) : (h.flags & ~kHasValue);
    C(id.index).onValue = std::move(cb);
}

// ---- sequences ------------------------------------------------------------------------------------

void TweenManager::Detach(uint32_t i) {
    // The record was made recently, so it is almost always at the back of the pending list.
    for (size_t k = pending_.size(); k-- > 0;)
        if (pending_[k] == i) {
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(k));
            return;
        }
    // running_ may be mid-loop: leave a hole, swept after the update.
    for (size_t k = running_.size(); k-- > 0;)
        if (running_[k] == i) {
            running_[k] = kNone;
            sweep_ = true;
            return;
        }
}

void TweenManager::Link(uint32_t seq, uint32_t step) {
    // Steps stay ordered by their place (ties keep insertion order): the update walks them in order and
    // stops at the first one not yet due.
    Links& s = L(seq);
    Links& c = L(step);
    c.parent = seq;
    c.next = kNone;
    ++s.remaining;
    if (s.lastChild == kNone) {
        s.firstChild = s.lastChild = step;
        return;
    }
    if (L(s.lastChild).offset <= c.offset) {
        L(s.lastChild).next = step;
        s.lastChild = step;
        return;
    }
    uint32_t prev = kNone, cur = s.firstChild;
    while (cur != kNone && L(cur).offset <= c.offset) {
        prev = cur;
        cur = L(cur).next;
    }
    c.next = cur;
    if (prev == kNone)
        s.firstChild = step;
    else
        L(prev).next = step;
}

bool TweenManager::Place(TweenId seq, TweenId t, int mode, double at) {
    if (!IsLive(seq) || !IsLive(t)) return false;  // a killed tween or sequence: nothing to do
    if (!IsOpenSequence(seq.index)) {
        Log::Warning("tween: a sequence can only be built before it starts and before it is nested");
        return false;
    }
    const Hot& c = H(t.index);
    Links& cl = L(t.index);
    if (seq == t || c.kind == TweenKind::Callback || cl.parent != kNone || c.state != State::Waiting) {
        Log::Warning("tween: only a tween that has not started and is in no sequence can join one");
        return false;
    }
    Detach(t.index);
    Links& s = L(seq.index);
    const double place = mode == kAppend ? s.length : mode == kJoin ? s.joinAt : std::max(0.0, at);
    s.joinAt = place;
    cl.offset = place + cl.delay;
    s.length = std::max(s.length, cl.offset + Length(t.index));
    Link(seq.index, t.index);
    return true;
}

bool TweenManager::Append(TweenId seq, TweenId t) {
    return Place(seq, t, kAppend, 0.0);
}
bool TweenManager::Join(TweenId seq, TweenId t) {
    return Place(seq, t, kJoin, 0.0);
}
bool TweenManager::Insert(TweenId seq, double at, TweenId t) {
    return Place(seq, t, kInsert, at);
}

bool TweenManager::AppendInterval(TweenId seq, float seconds) {
    if (!IsLive(seq) || !IsOpenSequence(seq.index)) return false;
    Links& s = L(seq.index);
    s.joinAt = s.length;
    s.length += std::max(0.0f, seconds);
    return true;
}

bool TweenManager::AppendCallback(TweenId seq, TweenCallback cb) {
    return IsLive(seq) && InsertCallback(seq, L(seq.index).length, std::move(cb));
}

bool TweenManager::InsertCallback(TweenId seq, double at, TweenCallback cb) {
    if (!IsLive(seq) || !IsOpenSequence(seq.index)) return false;
    const uint32_t i = Allocate();  // may add a chunk; records never move
    Hot& c = H(i);
    c.kind = TweenKind::Callback;
    c.life = H(seq.index).life;
    c.flags = kHasComplete;
    L(i).offset = std::max(0.0, at);
    C(i).onComplete = std::move(cb);
    Links& s = L(seq.index);
    s.length = std::max(s.length, L(i).offset);
    Link(seq.index, i);
    return true;
}

// ---- update ---------------------------------------------------------------------------------------

namespace {

// The default and the plain curve inline; the rest through the table in Ease.cpp.
inline float EaseOf(Ease e, float p) {
    if (e == Ease::OutQuad) {
        const float u = 1.0f - std::max(p, 0.0f);
        return 1.0f - u * u;
    }
    if (e == Ease::Linear) return std::max(p, 0.0f);
    return Evaluate(e, p);
}

}  // namespace

// The shortest-way turn between the ends, as glm::slerp turns, with the angle worked out once rather than
// on every update. `cosAngle` is the ends' dot product (given: for world turns it is taken before the
// ends are resolved, so that rounding cannot flip the way near a half turn). The far end's weight
// carries the sign that takes the short way: the ends themselves stay as given, so the end written at the
// finish is the one asked for. Its magnitude is 1 / sin(angle), or 1 for a blend (angle 0: ends too close
// for the sines, normalised by the transform).
inline void PrepareTurn(float cosAngle, float& angle, float& toWeight) {
    const float sign = cosAngle < 0.0f ? -1.0f : 1.0f;
    cosAngle = std::abs(cosAngle);
    if (cosAngle > 1.0f - std::numeric_limits<float>::epsilon()) {
        angle = 0.0f;
        toWeight = sign;
        return;
    }
    angle = std::acos(cosAngle);
    toWeight = sign / std::sin(angle);
}

inline glm::quat Turn(const glm::vec4& from, const glm::vec4& to, float angle, float toWeight, float e) {
    if (angle == 0.0f) return ToQuat(glm::mix(from, to * toWeight, e));
    const float a = std::sin((1.0f - e) * angle) * std::abs(toWeight);
    const float b = std::sin(e * angle) * toWeight;
    return ToQuat(from * a + to * b);
}

inline bool TweenManager::Resolved(const Hot& r) {
    const Transform* p = r.target->parent();
    return p == r.space && (!p || p->version() == r.seen);
}

// One tween (not a sequence). Inlined into the update loop: this is the per-tween cost of a frame.
inline void TweenManager::Step(uint32_t i, Hot& r, double now) {
    if (!lives::Alive(r.life)) {
        KillQuiet(i);
        return;
    }
    if (now < r.start - kTimeEpsilon) return;
    if (r.state == State::Waiting) {
        Begin(i, r);
        r.state = State::Running;
    }
    const double elapsed = now - r.start;
    if (elapsed >= r.duration - kTimeEpsilon) {
        Finish(i);
        return;
    }
    const float e = EaseOf(r.ease, static_cast<float>(elapsed) * r.invDuration);
    // The common kinds are written here, in the loop; the rest (and their jump table) in Apply. Plain
    // branches: a jump table over a mix of kinds mispredicts, and that cost more than the rest of the
    // update (measured in bench_tween).
    if (r.kind == TweenKind::LocalMove)
        r.target->SetLocalPosition(glm::mix(Xyz(r.from), Xyz(r.to), e));
    else if (r.kind == TweenKind::Scale)
        r.target->SetLocalScale(glm::mix(Xyz(r.from), Xyz(r.to), e));
    else if (r.kind == TweenKind::Move && Resolved(r))
        r.target->SetLocalPosition(glm::mix(Xyz(r.from), Xyz(r.to), e));
    else
        Apply(i, r, e);
    if ((r.flags & kHasUpdate) && r.state != State::Dead) C(i).onUpdate();
}

void TweenManager::Update() {
    const double now = Time::frameTime();
    if (!pending_.empty()) {
        running_.insert(running_.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }
    updating_ = true;
    // Callbacks only append to pending_ or punch holes, so the size is fixed for the loop.
    const size_t n = running_.size();
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = running_[k];
        if (i == kNone) continue;
        Hot& r = H(i);
        if (r.state == State::Dead) continue;
        if (r.kind == TweenKind::Sequence)
            Advance(i, now);
        else
            Step(i, r, now);
    }
    updating_ = false;
    // Most frames end no tween: then there is nothing to recycle.
    if (!sweep_) return;
    sweep_ = false;
    size_t w = 0;
    for (const uint32_t i : running_) {
        if (i == kNone) continue;
        if (H(i).state == State::Dead) {
            Release(i);
            continue;
        }
        running_[w++] = i;
    }
    running_.resize(w);
}

void TweenManager::Advance(uint32_t i, double now) {
    Hot& r = H(i);
    if (r.kind == TweenKind::Sequence) {
        if (!lives::Alive(r.life)) {
            KillQuiet(i);
            return;
        }
        if (now >= r.start - kTimeEpsilon) AdvanceSequence(i, now);
        return;
    }
    Step(i, r, now);
}

void TweenManager::AdvanceSequence(uint32_t i, double now) {
    Hot& s = H(i);
    Links& sl = L(i);
    if (s.state == State::Waiting) {
        s.state = State::Running;
        for (uint32_t c = sl.firstChild; c != kNone; c = L(c).next)
            H(c).start = s.start + L(c).offset;
    }
    // In order, so a step that begins as the previous one ends reads that one's end value.
    for (uint32_t c = sl.firstChild; c != kNone; c = L(c).next) {
        Hot& step = H(c);
        if (step.state == State::Dead) continue;
        if (now < step.start - kTimeEpsilon) break;
        if (step.kind == TweenKind::Callback) {
            MarkDead(c);
            if (C(c).onComplete) C(c).onComplete();
        } else {
            Advance(c, now);
        }
        if (s.state == State::Dead) return;  // a callback killed the sequence
    }
    if (sl.remaining == 0 && now >= s.start + sl.length - kTimeEpsilon) {
        Finish(i);
        return;
    }
    if (s.flags & kHasUpdate) C(i).onUpdate();
}

void TweenManager::Begin(uint32_t i, Hot& r) {
    if (!r.target) return;  // floats start from their given value
    Transform& t = *r.target;
    switch (r.kind) {
        case TweenKind::Move:
            L(i).worldFrom = glm::vec4(t.position(), 0.0f);
            Resolve(i, r);
            break;
        case TweenKind::LocalMove:
            r.from = glm::vec4(t.localPosition(), 0.0f);
            break;
        case TweenKind::MoveAxis:
            r.from.x = t.position()[r.flags >> kAxisShift];
            break;
        case TweenKind::LocalMoveAxis:
            r.from.x = t.localPosition()[r.flags >> kAxisShift];
            break;
        case TweenKind::Rotate:
            L(i).worldFrom = FromQuat(t.rotation());
            Resolve(i, r);
            // Once: turning both ends by the parent leaves the angle and the way between them as they are.
            PrepareTurn(glm::dot(L(i).worldFrom, L(i).worldTo), r.angle, r.toWeight);
            break;
        case TweenKind::LocalRotate:
            r.from = FromQuat(t.localRotation());
            PrepareTurn(glm::dot(r.from, r.to), r.angle, r.toWeight);
            break;
        case TweenKind::Scale:
            r.from = glm::vec4(t.localScale(), 0.0f);
            break;
        case TweenKind::LookAt: {
            const glm::quat current = t.rotation();
            Links& l = L(i);
            l.worldTo = FromQuat(LookRotation(t.position(), Xyz(r.to), Xyz(r.from), current));
            l.worldFrom = FromQuat(current);
            r.kind = TweenKind::Rotate;
            Resolve(i, r);
            PrepareTurn(glm::dot(l.worldFrom, l.worldTo), r.angle, r.toWeight);
            break;
        }
        case TweenKind::Float:
        case TweenKind::Sequence:
        case TweenKind::Callback:
            break;
    }
}

void TweenManager::Resolve(uint32_t i, Hot& r) {
    const Transform& t = *r.target;
    const Links& l = L(i);
    const Transform* parent = t.parent();
    if (r.kind == TweenKind::Move) {
        // A blend of two points maps to the blend of their images, so the parent's inverse is needed
        // only here and not on every update (and the parent keeps it for every tween under it).
        if (parent) {
            const glm::mat4& inv = parent->worldToLocalMatrix();
            r.from = glm::vec4(glm::vec3(inv * glm::vec4(Xyz(l.worldFrom), 1.0f)), 0.0f);
            r.to = glm::vec4(glm::vec3(inv * glm::vec4(Xyz(l.worldTo), 1.0f)), 0.0f);
        } else {
            r.from = l.worldFrom;
            r.to = l.worldTo;
        }
    } else {
        // Turning both ends by the parent's inverse leaves the turn between them as it was.
        if (parent) {
            const glm::quat inv = glm::inverse(parent->rotation());
            r.from = FromQuat(inv * ToQuat(l.worldFrom));
            r.to = FromQuat(inv * ToQuat(l.worldTo));
        } else {
            r.from = l.worldFrom;
            r.to = l.worldTo;
        }
    }
    // Read after the parent's matrix and rotation: those reads do not change its version.
    r.space = parent;
    r.seen = parent ? parent->version() : 0;
}

void TweenManager::Apply(uint32_t i, Hot& r, float e) {
    Transform* t = r.target;
    switch (r.kind) {
        case TweenKind::Move:
            if (!Resolved(r)) Resolve(i, r);  // an ancestor moved, or the target has a new parent
            t->SetLocalPosition(glm::mix(Xyz(r.from), Xyz(r.to), e));
            break;
        case TweenKind::LocalMove:
            t->SetLocalPosition(glm::mix(Xyz(r.from), Xyz(r.to), e));
            break;
        case TweenKind::MoveAxis: {
            glm::vec3 p = t->position();
            p[r.flags >> kAxisShift] = glm::mix(r.from.x, r.to.x, e);
            t->SetPosition(p);
            break;
        }
        case TweenKind::LocalMoveAxis: {
            glm::vec3 p = t->localPosition();
            p[r.flags >> kAxisShift] = glm::mix(r.from.x, r.to.x, e);
            t->SetLocalPosition(p);
            break;
        }
        // Turns take the short way (PrepareTurn).
        case TweenKind::Rotate:
            if (!Resolved(r)) Resolve(i, r);
            t->SetLocalRotation(Turn(r.from, r.to, r.angle, r.toWeight, e));
            break;
        case TweenKind::LocalRotate:
            t->SetLocalRotation(Turn(r.from, r.to, r.angle, r.toWeight, e));
            break;
        case TweenKind::Scale:
            t->SetLocalScale(glm::mix(Xyz(r.from), Xyz(r.to), e));
            break;
        case TweenKind::Float:
            if (r.flags & kHasValue) C(i).onValue(glm::mix(r.from.x, r.to.x, e));
            break;
        case TweenKind::LookAt:
        case TweenKind::Sequence:
        case TweenKind::Callback:
            break;
    }
}

void TweenManager::WriteEnd(uint32_t i) {
    Hot& r = H(i);
    Transform* t = r.target;
    switch (r.kind) {
        case TweenKind::Move:
            t->SetPosition(Xyz(L(i).worldTo));
            break;
        case TweenKind::LocalMove:
            t->SetLocalPosition(Xyz(r.to));
            break;
        case TweenKind::MoveAxis: {
            glm::vec3 p = t->position();
            p[r.flags >> kAxisShift] = r.to.x;
            t->SetPosition(p);
            break;
        }
        case TweenKind::LocalMoveAxis: {
            glm::vec3 p = t->localPosition();
            p[r.flags >> kAxisShift] = r.to.x;
            t->SetLocalPosition(p);
            break;
        }
        case TweenKind::Rotate:
            t->SetRotation(ToQuat(L(i).worldTo));
            break;
        case TweenKind::LocalRotate:
            t->SetLocalRotation(ToQuat(r.to));
            break;
        case TweenKind::Scale:
            t->SetLocalScale(Xyz(r.to));
            break;
        case TweenKind::Float:
            if (r.flags & kHasValue) C(i).onValue(r.to.x);
            break;
        case TweenKind::LookAt:
        case TweenKind::Sequence:
        case TweenKind::Callback:
            break;
    }
}

void TweenManager::Finish(uint32_t i) {
    // Dead first: a Kill from inside the callbacks below is then a no-op, not a second completion.
    MarkDead(i);
    WriteEnd(i);
    const uint8_t flags = H(i).flags;
    if (flags & kHasUpdate) C(i).onUpdate();
    if (flags & kHasComplete) C(i).onComplete();
}

void TweenManager::MarkDead(uint32_t i) {
    Hot& r = H(i);
    r.state = State::Dead;
    sweep_ = true;
    if (r.kind != TweenKind::Callback) --live_;
    const uint32_t parent = L(i).parent;
    if (parent != kNone && L(parent).remaining > 0) --L(parent).remaining;
}

void TweenManager::KillQuiet(uint32_t i) {
    Hot& r = H(i);
    if (r.state != State::Waiting && r.state != State::Running) return;
    MarkDead(i);
    if (r.kind == TweenKind::Sequence)
        for (uint32_t c = L(i).firstChild; c != kNone; c = L(c).next)
            KillQuiet(c);
}

void TweenManager::Complete(uint32_t i) {
    Hot& r = H(i);
    if (r.state != State::Waiting && r.state != State::Running) return;
    if (!lives::Alive(r.life)) {
        KillQuiet(i);
        return;
    }
    switch (r.kind) {
        case TweenKind::Callback:
            MarkDead(i);
            if (C(i).onComplete) C(i).onComplete();
            return;
        case TweenKind::Sequence:
            MarkDead(i);
            // The remaining steps end in order, as if time had run to the end.
            for (uint32_t c = L(i).firstChild; c != kNone; c = L(c).next)
                Complete(c);
            if (r.flags & kHasComplete) C(i).onComplete();
            return;
        case TweenKind::LookAt:
            // Where it ends depends on where the object stands now.
            Begin(i, r);
            break;
        default:
            break;
    }
    Finish(i);
}

// ---- kills and queries ----------------------------------------------------------------------------

bool TweenManager::Kill(TweenId id, bool complete) {
    if (!IsLive(id)) return false;
    if (complete) {
        ++completing_;
        Complete(id.index);
        --completing_;
    } else {
        KillQuiet(id.index);
    }
    return true;
}

int TweenManager::Kill(LifeId owner, bool complete) {
    // Mark first, then kill: callbacks run by completion may start new tweens on the same object, and
    // those are not part of this kill.
    int n = 0;
    const uint32_t cap = static_cast<uint32_t>(capacity());
    for (uint32_t i = 0; i < cap; ++i) {
        Hot& r = H(i);
        if ((r.state == State::Waiting || r.state == State::Running) && r.kind != TweenKind::Callback &&
            r.life == owner) {
            r.flags |= kKillMark;
            ++n;
        }
    }
    ++completing_;
    for (uint32_t i = 0; n > 0 && i < cap; ++i) {
        Hot& r = H(i);
        if (!(r.flags & kKillMark)) continue;
        r.flags &= ~kKillMark;
        if (complete)
            Complete(i);
        else
            KillQuiet(i);
    }
    --completing_;
    return n;
}

void TweenManager::KillAll() {
    const uint32_t cap = static_cast<uint32_t>(capacity());
    if (updating_ || completing_ > 0) {
        // Called from a callback, whose own record must outlive it: the next update's sweep recycles.
        for (uint32_t i = 0; i < cap; ++i)
            KillQuiet(i);
        return;
    }
    freeHead_ = kNone;
    for (uint32_t i = cap; i-- > 0;) {
        Callbacks& c = C(i);
        c.onComplete.Reset();
        c.onUpdate.Reset();
        c.onValue.Reset();
        Hot& h = H(i);
        Links& l = L(i);
        if (h.state != State::Free && ++l.gen == 0) l.gen = 1;
        h.state = State::Free;
        h.target = nullptr;
        l.next = freeHead_;
        freeHead_ = i;
    }
    running_.clear();
    pending_.clear();
    live_ = 0;
}

bool TweenManager::IsActive(TweenId id) const {
    if (!IsLive(id)) return false;
    const Hot& h = H(id.index);
    return h.kind != TweenKind::Callback && lives::Alive(h.life);
}

bool TweenManager::IsPlaying(TweenId id) const {
    return IsActive(id) && H(id.index).state == State::Running;
}

}  // namespace cattery
