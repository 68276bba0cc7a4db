// Our pile application runs the scene the peer engine's pile assumes, at every size.
#include <gtest/gtest.h>

#include <memory>

#include "app/PileApp.h"
#include "bench/BenchScene.h"
#include "bench/PileCheck.h"

TEST(PileScene, ApplicationPileIsTheScenePeerEnginesAreGiven) {
    for (int n : {4, 32, 36, 64, 128, 256}) {
        SCOPED_TRACE(n);
        testing::internal::CaptureStdout();
        RunningApp<PileApp> pile(n);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(pileSceneDifference(*pile.app), "");
    }
}
