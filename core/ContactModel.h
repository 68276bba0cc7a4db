// ContactModel: how contacts act. The engine's own model, which the built-in scenes keep, bounds
// a step's friction impulse by mu times the supported body's weight share (not times the step, so
// at 60 Hz it holds about 60 times as hard as Coulomb's friction), bounces at any closing speed,
// and removes overlap with a separating speed. The physical model, which scene files take by
// default, is the textbook's: Coulomb friction, no bounce below a closing speed, and a hit's deep
// overlap between moving bodies removed by moving their poses, which adds no energy.
#pragma once

struct ContactModel {
    /// Bound each friction row by mu times its contact's normal impulse (the first tangent
    /// along the slide, the second within what the first leaves of the cone) instead of by
    /// mu times the supported body's weight share.
    bool coulombFriction = false;
    /// Closing speed below which a contact does not bounce (m/s); 0 bounces at every speed.
    float restitutionThreshold = 0.0f;
    /// Passes that remove a hit's deep overlap between moving bodies (ContactConstraint::
    /// kPoseDepth) by moving the predicted poses once the velocities are solved; 0 asks the
    /// solver for a separating speed at every depth.
    int posePasses = 0;

    /// The textbook's model as scene files have it by default.
    static ContactModel physical() { return {true, kPhysicalRestitutionThreshold, kPhysicalPosePasses}; }
    /// The default threshold of the physical model (m/s): a drop from about 1 cm (v^2 / 2g)
    /// still bounces, the small closing speeds of a body settling on another do not.
    static constexpr float kPhysicalRestitutionThreshold = 0.5f;
    /// The physical model's pose passes (1): each removes most of what the last one left.
    static constexpr int kPhysicalPosePasses = 3;
};
