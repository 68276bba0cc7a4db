// The peer engine's run in a build without Bullet: the table shows "-" in its column.
#include "BulletRun.h"
#include "CaseRun.h"

std::unique_ptr<CaseRun> makeBulletRun(const PreparedScene&, std::string& note) {
    note = "built without Bullet (libbullet-dev)";
    return nullptr;
}
