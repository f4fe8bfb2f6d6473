#pragma once
// The tweens of one scene. Game code starts them through the tween:: functions (Tween.h); this is their
// back end. Records live in a slab of fixed chunks (they never move, so a callback may start or kill
// tweens while its own record runs) with a free list; handles are {index, generation}, so a stale
// handle does nothing.
//
// Timing: a tween made at frame time T with delay D and duration d starts (reads its start value) in
// the first update at or after T + D and ends in the first update at or after T + D + d, where it
// writes exactly its end value and then runs OnComplete. Progress comes from the stored absolute start,
// so frames never drift and a sequence's next step begins at the previous step's end time, not at the
// frame that noticed it. Comparisons allow kTimeEpsilon, so a float duration of 0.3 ends on the frame
// whose summed float deltas make 0.3.
//
// Tweens made while the manager updates (in a callback) run from the next update; killed records are
// skipped and only recycled after the update's loop. A tween whose target or owner is destroyed ends
// quietly: no write, no callback.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/scene/FrameStage.h"
#include "platform/tween/Ease.h"
#include "platform/tween/InlineFunction.h"

namespace cattery {

class Scene;
class Transform;

using TweenCallback = InlineFunction<void()>;
using TweenFloatCallback = InlineFunction<void(float)>;

enum class TweenKind : uint8_t {
    Move,           // world position
    LocalMove,      // local position
    MoveAxis,       // one world axis; the other axes keep their current values
    LocalMoveAxis,  // one local axis
    Rotate,         // world rotation, shortest way
    LocalRotate,    // local rotation, shortest way
    Scale,          // local scale
    LookAt,         // world rotation facing a point; resolved to Rotate when it starts
    Float,          // a plain value fed to a callback
    Sequence,
    Callback,  // a callback step inside a sequence
};

struct TweenId {
    uint32_t index = 0;
    uint32_t gen = 0;  // 0 is never a live generation
    bool operator==(const TweenId&) const = default;
};

class TweenManager final : public FrameStage {
public:
    static constexpr double kTimeEpsilon = 1e-6;

    // The scene's manager, made and handed to the scene on first use; the scene owns it, runs it at the
    // tweens' place in its frame and kills its tweens at shutdown.
    static TweenManager& Of(Scene& scene);
    // The scene's manager if one was made.
    static TweenManager* Find(const Scene& scene);

    TweenManager();
    ~TweenManager() override;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Called by the scene once a frame, after the timed sequences and before LateUpdate. The frame's time
    // comes from Time, as for delayed calls and timed sequences.
    void Update();
    void RunStage() override { Update(); }
    // Ends everything without writes or callbacks (scene shutdown); existing handles go stale. From inside
    // a tween's callback the records wait for the next update to be recycled.
    void KillAll();
    void Shutdown() override { KillAll(); }
    // Live tweens and sequences, the tweens inside sequences included.
    size_t active() const { return live_; }
    // Grows the pool and lists for n simultaneous tweens so that starting them does not allocate.
    void Reserve(size_t n);
    size_t capacity() const { return chunks_.size() * kChunk; }

    // ---- back end of the tween:: functions and handles -----------------------------------------------
    // `owner` is the life the tween is bound to (the target's object, or the owner of a float/sequence).
    // `from`/`to` hold a vec3, a quaternion as (x, y, z, w), or a float in x, by kind; LookAt keeps the
    // point in `to` and the up hint in `from` until it starts.
    TweenId Create(TweenKind kind, Transform* target, LifeId owner, float duration, const glm::vec4& from,
                   const glm::vec4& to, uint8_t axis = 0);
    TweenId CreateSequence(LifeId owner);

    void SetEase(TweenId id, Ease e);
    // Only before the tween starts, and not on a tween already placed in a sequence.
    void SetDelay(TweenId id, float seconds);
    void SetOnComplete(TweenId id, TweenCallback cb);
    void SetOnUpdate(TweenId id, TweenCallback cb);
    void SetOnValue(TweenId id, TweenFloatCallback cb);

    // Sequence building; only before the sequence starts. A tween joins a sequence only if it has not
    // started and is in no other sequence; its delay becomes part of its place. False when refused.
    bool Append(TweenId seq, TweenId t);
    bool Join(TweenId seq, TweenId t);
    bool Insert(TweenId seq, double at, TweenId t);
    bool AppendInterval(TweenId seq, float seconds);
    bool AppendCallback(TweenId seq, TweenCallback cb);
    bool InsertCallback(TweenId seq, double at, TweenCallback cb);

    // complete = true writes the end value(s) and runs the OnCompletes (a sequence runs its remaining
    // steps to their ends in order); false ends it quietly.
    bool Kill(TweenId id, bool complete = false);
    // Every live tween and sequence bound to `owner`; returns how many there were.
    int Kill(LifeId owner, bool complete = false);

    bool IsActive(TweenId id) const;
    // Active and started (past its delay; inside a sequence, its step has begun).
    bool IsPlaying(TweenId id) const;

private:
    static constexpr uint32_t kNone = 0xffffffffu;
    static constexpr uint32_t kChunkShift = 8;
    static constexpr uint32_t kChunk = 1u << kChunkShift;

    enum class State : uint8_t { Free, Waiting, Running, Dead };
    enum Flags : uint8_t {
        kHasComplete = 1,
        kHasUpdate = 2,
        kHasValue = 4,
        kKillMark = 8,   // chosen by Kill(owner)
        kAxisShift = 6,  // the top two bits: the axis of a single-axis move
    };

    // A record is split three ways so that a running tween costs the update only its hot part: the
    // sequence links and handle generation, and the callbacks (read only when a flag says they are set),
    // live apart. bench_tween measures the difference this makes.
    struct Hot {
        TweenKind kind = TweenKind::Move;
        State state = State::Free;
        Ease ease = kDefaultEase;
        uint8_t flags = 0;
        float duration = 0.0f;     // tweens; a sequence's length is in Links
        float invDuration = 0.0f;  // a multiply is cheaper than the divide on the update's critical path
        // World moves and turns: the parent the ends were resolved under and its version() then. While
        // both stay, no ancestor moved, so the ends in the parent's space still hold.
        uint32_t seen = 0;
        LifeId life;
        Transform* target = nullptr;
        const Transform* space = nullptr;
        double start = 0.0;  // absolute; for steps, set when their sequence starts
        // Running moves and turns: the ends in the target's local space (world ones resolved, Links).
        glm::vec4 from{0.0f};
        glm::vec4 to{0.0f};
        // Turns: the angle between the ends and the far end's weight, worked out once (PrepareTurn).
        float angle = 0.0f;
        float toWeight = 0.0f;
    };
    static_assert(sizeof(Hot) <= 88);
    struct Links {
        uint32_t gen = 1;
        uint32_t next = kNone;    // next step of the parent sequence, or next free record
        uint32_t parent = kNone;  // the sequence holding this step
        uint32_t firstChild = kNone;
        uint32_t lastChild = kNone;
        uint32_t remaining = 0;  // sequences: steps not yet ended
        float delay = 0.0f;
        double offset = 0.0;  // steps: place in the parent sequence
        double length = 0.0;  // sequences: their whole length
        double joinAt = 0.0;  // sequences: where Join places the next step
        // World moves and turns once started: their ends in world space, resolved into Hot's local ends.
        glm::vec4 worldFrom{0.0f};
        glm::vec4 worldTo{0.0f};
    };
    struct Callbacks {
        TweenCallback onComplete;  // callback steps keep their call here
        TweenCallback onUpdate;
        TweenFloatCallback onValue;
    };
    struct Chunk {
        Hot hot[kChunk];
        Links links[kChunk];
        Callbacks calls[kChunk];
    };

    Hot& H(uint32_t i) { return chunks_[i >> kChunkShift]->hot[i & (kChunk - 1)]; }
    const Hot& H(uint32_t i) const { return chunks_[i >> kChunkShift]->hot[i & (kChunk - 1)]; }
    Links& L(uint32_t i) { return chunks_[i >> kChunkShift]->links[i & (kChunk - 1)]; }
    const Links& L(uint32_t i) const { return chunks_[i >> kChunkShift]->links[i & (kChunk - 1)]; }
    Callbacks& C(uint32_t i) { return chunks_[i >> kChunkShift]->calls[i & (kChunk - 1)]; }
    // The handle is current and its record waiting or running.
    bool IsLive(TweenId id) const;
    bool IsOpenSequence(uint32_t i) const;
    double Length(uint32_t i) const;
    uint32_t Allocate();
    void Grow();
    void Release(uint32_t i);
    void Detach(uint32_t i);
    bool Place(TweenId seq, TweenId t, int mode, double at);
    void Link(uint32_t seq, uint32_t step);

    void Advance(uint32_t i, double now);
    void Step(uint32_t i, Hot& r, double now);
    void AdvanceSequence(uint32_t i, double now);
    void Begin(uint32_t i, Hot& r);
    // The world ends of a Move or Rotate into the target's parent space, as it stands now.
    void Resolve(uint32_t i, Hot& r);
    void Apply(uint32_t i, Hot& r, float e);
    // The ends resolved for a Move or Rotate still hold: same parent, and it has not moved.
    static bool Resolved(const Hot& r);
    void WriteEnd(uint32_t i);
    void Finish(uint32_t i);
    void MarkDead(uint32_t i);
    void KillQuiet(uint32_t i);
    void Complete(uint32_t i);

    std::vector<std::unique_ptr<Chunk>> chunks_;
    uint32_t freeHead_ = kNone;
    // Top-level records in start order; kNone marks one moved into a sequence mid-update.
    std::vector<uint32_t> running_;
    // Made since the last update began; they join running_ at the next one.
    std::vector<uint32_t> pending_;
    size_t live_ = 0;
    // The update, or completing kills, on the stack: their callbacks' records must not be recycled yet.
    bool updating_ = false;
    int completing_ = 0;
    // A record died or a hole was punched in running_ since the last sweep: the update's sweep is needed.
    bool sweep_ = false;
};

}  // namespace cattery
