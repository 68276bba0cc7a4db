// CollisionPair: the persistent record of two objects that a broad phase reports near each
// other. It lives as long as the broad phase confirms it every frame, carries the pair's
// tester (which keeps its search state from frame to frame) and up to six contacts, each a
// contact constraint with two friction constraints at the same slot position.
//
// The three constraints of a slot are made together (CollisionManager::addContact) and live
// together: the frictions hang on the slot's contact as their parent, so they end when it
// ends, and their own end comes only when the slot is replaced or the pair reset, both of
// which end the contact too (a replaced slot no longer names them). A slot thus holds a live
// contact with two live frictions, or three ended constraints, or nothing.
#pragma once

class ContactConstraint;
class ConvexPolyhedronColTester;
class FrictionConstraint;
class StaticColTester;
class WorldObject;

struct CollisionPair {
    /// Contacts one pair keeps at once (slots).
    static constexpr int kMaxContacts = 6;

    /// Re-initialises a pair just taken from its pool or about to go back: clears the marks,
    /// objects and links and ends every constraint named by a slot (the slots keep their
    /// pointers until dropDeadConstraints).
    void resetPair();
    /// Clears every slot whose constraint is no longer alive.
    void dropDeadConstraints();
    /// Hands the number of contacts held to every friction constraint of the pair, so that
    /// they share the supported weight among them.
    void updateFrictionShares();
    /// Number of occupied contact slots.
    int contactCount() const;

    int touched = 0;                                    // 1 when confirmed this frame
    WorldObject* objectA = nullptr;                     // the static object, or the lower id
    WorldObject* objectB = nullptr;                     // the other object
    ConvexPolyhedronColTester* convexTester = nullptr;  // set for moving pairs
    StaticColTester* staticTester = nullptr;            // set for static pairs
    ContactConstraint* contacts[kMaxContacts] = {};     // slot i: one contact
    FrictionConstraint* frictions1[kMaxContacts] = {};  // slot i: first tangent of contact i
    FrictionConstraint* frictions2[kMaxContacts] = {};  // slot i: second tangent of contact i
    int lastSlot = 0;                                   // slot of the last contact offered (0 to 5)
    bool penetrated = false;                            // found penetrating, not yet separated
    CollisionPair* nextOfObject = nullptr;              // next pair in objectA's pairList
    CollisionPair* nextInManager = nullptr;             // next pair of the owning manager
    CollisionPair* poolNext = nullptr;                  // by the pool
    CollisionPair* poolPrev = nullptr;                  // by the pool
};
