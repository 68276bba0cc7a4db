// BulletRun: a scene file in the peer engine, Bullet, built from the same prepared scene as our
// run, for the table's comparison column: the same bodies, collision shapes (each moving body's
// inset hull with the skin as Bullet's margin, the same Minkowski sum as ours), masses, inertia,
// start poses and velocities, gravity, constant forces, step, solver iterations and material
// combining rules, and the joints Bullet has an equivalent of. docs/validation.md lists the
// settings and what differs.
#pragma once

#include <memory>
#include <string>

class CaseRun;
struct PreparedScene;

/// The scene in Bullet, or null with the reason in note when the scene holds something Bullet
/// cannot run or this build has no Bullet. A run may also leave a note on what it copies only
/// approximately (an inertia tensor that is not diagonal).
std::unique_ptr<CaseRun> makeBulletRun(const PreparedScene& scene, std::string& note);
