// SceneRun: a scene file in our engine, run headless by the scene application as the shell
// runs it (started and unpaused, every step the file's constant forces and then the demo's
// update), in one solver mode, with the file's pass limit when it gives one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CaseRun.h"
#include "core/Solver.h"

class CollisionPools;
class RigidBody;
class SceneApp;
struct PreparedScene;

class SceneRun final : public CaseRun {
  public:
    /// Takes the prepared scene over and starts it in mode.
    SceneRun(PreparedScene scene, SolverMode mode);
    ~SceneRun() override;
    SceneRun(const SceneRun&) = delete;
    SceneRun& operator=(const SceneRun&) = delete;

    void step(float dt) override;
    int bodyCount() const override { return static_cast<int>(bodies.size()); }
    VECTOR position(int body) const override;
    QUAT orientation(int body) const override;
    VECTOR linearVelocity(int body) const override;
    VECTOR angularVelocity(int body) const override;
    MATRIX inertia(int body) const override;
    float mass(int body) const override;
    const SceneDescription& scene() const override;
    /// Every one of the file's bodies was made (a full pool may have refused one).
    bool hasEveryBody() const;

  private:
    std::unique_ptr<CollisionPools> pools;  // the application's pools, which must outlive it
    std::unique_ptr<SceneApp> app;
    std::vector<const RigidBody*> bodies;  // the engine's body of each of the file's bodies (null: none)
};
