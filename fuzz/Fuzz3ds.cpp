// Fuzzes the .3ds import through loadModel, with the validation it does before lib3ds.
#include <cstdio>

#include "FuzzTempFile.h"
#include "geometry/Model.h"
#include "geometry/ModelLoader.h"
#include "geometry/ResourceRegistry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The loader names every rejected file on standard error; keep the fuzzer's log readable.
    std::freopen("/dev/null", "w", stderr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = writeFuzzInput(data, size, ".3ds");
    Model model;
    ResourceRegistry registry;
    loadModel(model, path, registry);
    return 0;
}
