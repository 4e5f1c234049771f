// Feeds the 3-D preview's OBJ reader arbitrary bytes as "model.obj" (both passes), and the MTL
// reader as "model.mtl" (which the OBJ names when it has a library line). The first byte
// chooses: an OBJ alone, or the rest split at the first NUL into an OBJ and its MTL. A model
// that loaded must hold only triangles whose indices lie within its arrays.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qor_3D/objModel.h"
#include "scratchFolder.h"

namespace {
void writeFile(const std::string& path, const std::string& bytes)
{
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const std::string folder = fuzz_scratch::make("/tmp/lumivane_objmodel_fuzzXXXXXX", "/tmp");
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string mtl;
    if (data[0] & 1) {
        const size_t split = text.find('\0');
        if (split != std::string::npos) {
            mtl = text.substr(split + 1);
            text.resize(split);
        }
    }
    writeFile(folder + "/model.obj", text);
    writeFile(folder + "/model.mtl", mtl);

    objModel model;
    if (model.readOBJ(folder + "/model.obj")) {
        for (const objTriangle& t : model.triangles)
            for (int k = 0; k < 3; ++k)
                if (t.vindices[k] == 0 || t.vindices[k] > model.numvertices || t.tindices[k] > model.numtexcoords ||
                    t.nindices[k] > model.numnormals)
                    std::abort();
        for (objGroup* g = model.groups; g; g = g->next)
            for (uint32_t index : g->triangles)
                if (index >= model.numtriangles || g->material >= model.nummaterials)
                    std::abort();
        model.facetNormals();
        model.vertexNormals(90.0f);
        model.makeOneMaterialPerGroup();
    }
    model.readMTL(folder + "/model.mtl");
    return 0;
}
