#pragma once
// Headless avoidance scenarios: agents that walk straight for their goals through RVOController the way
// a game walker does (set the target, take the frame's movement, move), and the figures the scenarios
// are judged by.
#include <cstdio>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/nav/NavMesh.h"
#include "platform/nav/RVOController.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace cattery::test {

struct ScenarioFigures {
    float seconds = 0.0f;          // until everyone arrived (or the time ran out)
    int arrived = 0;               // agents at their goals at the end
    float longestStill = 0.0f;     // seconds, the longest an agent stood still before arriving
    float deepestOverlap = 0.0f;   // over all frames and pairs: overlap depth / the smaller radius
    float furthestOffMesh = 0.0f;  // horizontal distance of an agent from the navmesh, when there is one
    std::vector<glm::vec3> trace;  // every agent's position after every frame, in order

    void Print(const char* what) const {
        std::printf(
            "[figure] %s: %d arrived in %.2f s, longest still %.2f s, deepest overlap %.1f%% of "
            "radius, furthest off the mesh %.3f m\n",
            what, arrived, seconds, longestStill, 100.0f * deepestOverlap, furthestOffMesh);
    }
};

class Scenario {
public:
    static constexpr float kDt = 1.0f / 60.0f;
    static constexpr float kArrive = 0.2f;  // metres from the goal
    static constexpr float kStill = 0.05f;  // metres moved, below which an agent counts as standing

    explicit Scenario(Scene& scene) : scene_(scene) {}

    BoxCollider* Box(const std::string& name, glm::vec3 at, glm::vec3 size) {
        SceneObject* o = scene_.CreateObject(name);
        o->transform().SetPosition(at);
        auto* c = o->AddComponent<BoxCollider>();
        c->size = size;
        return c;
    }

    struct Agent {
        RVOController* c;
        glm::vec3 goal;
        float speed;
        bool arrived = false;
        glm::vec3 anchor{0.0f};  // where it was when it last moved
        float still = 0.0f;
    };

    RVOController& Add(glm::vec3 from, glm::vec3 goal, float speed = 1.5f, float maxSpeed = 2.0f) {
        SceneObject* o = scene_.CreateObject("Agent " + std::to_string(agents_.size()));
        o->transform().SetPosition(from);
        auto* c = o->AddComponent<RVOController>();
        agents_.push_back({c, goal, speed});
        agents_.back().anchor = from;
        maxSpeeds_.push_back(maxSpeed);
        return *c;
    }
    std::vector<Agent>& agents() { return agents_; }

    // Runs frames of 1/60 s until every agent arrived (plus settle seconds) or seconds ran out.
    ScenarioFigures Run(float seconds, float settle = 0.5f) {
        ScenarioFigures f;
        NavMesh* nav = NavMesh::Find(scene_);
        const bool withMesh = nav && nav->detourQuery();
        float doneAt = -1.0f;
        const int frames = static_cast<int>(seconds / kDt);
        for (int frame = 0; frame < frames; ++frame) {
            for (size_t i = 0; i < agents_.size(); ++i) {
                Agent& a = agents_[i];
                Transform& t = a.c->transform();
                a.c->SetTarget(a.goal, a.speed, maxSpeeds_[i]);
                t.SetPosition(t.position() + a.c->CalculateMovementDelta(kDt));
            }
            scene_.RunFrame(kDt);
            const float now = (frame + 1) * kDt;
            bool all = true;
            for (Agent& a : agents_) {
                const glm::vec3 p = a.c->transform().position();
                f.trace.push_back(p);
                if (Flat(p - a.goal) < kArrive) a.arrived = true;
                all = all && a.arrived;
                if (Flat(p - a.anchor) > kStill || a.arrived || a.c->locked) {
                    a.anchor = p;
                    a.still = 0.0f;
                } else {
                    a.still += kDt;
                    f.longestStill = glm::max(f.longestStill, a.still);
                }
                if (withMesh) {
                    glm::vec3 q;
                    const float off = nav->NearestPoint(p, q) ? Flat(q - p) : 1e9f;
                    f.furthestOffMesh = glm::max(f.furthestOffMesh, off);
                }
            }
            for (size_t i = 0; i < agents_.size(); ++i) {
                for (size_t j = i + 1; j < agents_.size(); ++j) {
                    const RVOController& a = *agents_[i].c;
                    const RVOController& b = *agents_[j].c;
                    const float depth =
                        a.radius + b.radius - Flat(a.transform().position() - b.transform().position());
                    f.deepestOverlap = glm::max(f.deepestOverlap, depth / glm::min(a.radius, b.radius));
                }
            }
            f.seconds = now;
            if (all && doneAt < 0.0f) doneAt = now;
            if (doneAt >= 0.0f && now >= doneAt + settle) break;
        }
        if (doneAt >= 0.0f) f.seconds = doneAt;
        for (const Agent& a : agents_)
            f.arrived += a.arrived ? 1 : 0;
        return f;
    }

    static float Flat(glm::vec3 d) { return glm::length(glm::vec2(d.x, d.z)); }

private:
    Scene& scene_;
    std::vector<Agent> agents_;
    std::vector<float> maxSpeeds_;
};

}  // namespace cattery::test
