// The pile scene in Bullet, for side-by-side timing: the same ground triangles, box
// corners, skin, masses, friction, restitution, gravity and step as our pile.
#pragma once

#include <memory>

class BulletPile {
  public:
    explicit BulletPile(int boxCount);
    ~BulletPile();
    BulletPile(const BulletPile&) = delete;
    BulletPile& operator=(const BulletPile&) = delete;

    /// One step of 1/60 s.
    void step();
    /// Fastest linear speed of any box (m/s).
    float maxSpeed() const;
    /// Lowest box centre height (m).
    float minHeight() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
