// Object rendering: the frame's start (clear, default material, depth and culling state,
// lights), materials, lazily uploaded textures, and models drawn from display lists.
#include <GL/gl.h>

#include "render/RenderMath.h"
#include "render/Renderer.h"

namespace {

/// Clear colour of every frame: a pale sky blue.
constexpr GLfloat kClearColor[4] = {0.7f, 0.7f, 1.0f, 1.0f};
/// Front-face material set at the start of every frame.
constexpr GLfloat kFrameAmbient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
constexpr GLfloat kFrameDiffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
constexpr GLfloat kNoSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
/// Grey of faces without a material.
constexpr float kDefaultGrey = 0.5f;
/// Light positions in the light's frame: a direction towards the light along local -Z (w = 0),
/// or the frame's origin (w = 1).
constexpr GLfloat kDirectionalPosition[4] = {0.0f, 0.0f, -1.0f, 0.0f};
constexpr GLfloat kPointPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
/// A spot light points along its local +Z.
constexpr GLfloat kSpotDirection[3] = {0.0f, 0.0f, 1.0f};

bool hasValidCorners(const Mesh& mesh, const MeshTriangle& tri) {
    const int n = static_cast<int>(mesh.points.size());
    return tri.a >= 0 && tri.a < n && tri.b >= 0 && tri.b < n && tri.c >= 0 && tri.c < n;
}

}  // namespace

void Renderer::beginFrame() {
    if (!hasWindow()) {
        return;
    }
    glClearColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMaterialfv(GL_FRONT, GL_AMBIENT, kFrameAmbient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, kFrameDiffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, kNoSpecular);
    currentMaterial = nullptr;
    currentTexture = nullptr;
    materialApplied = false;
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The mirror of the view turns the faces' winding on screen over.
    glFrontFace(rightHanded ? GL_CW : GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    // Lights beyond the list stay dark, also when the list has shrunk since the last frame.
    for (int i = static_cast<int>(lights.size()); i < kMaxLights; ++i) {
        glDisable(static_cast<GLenum>(GL_LIGHT0 + i));
    }
    for (int i = 0; i < static_cast<int>(lights.size()) && i < kMaxLights; ++i) {
        const Light& light = lights[i];
        const GLenum id = static_cast<GLenum>(GL_LIGHT0 + i);
        applyTransform(light.transform);
        glEnable(id);
        glLightfv(id, GL_AMBIENT, light.ambient);
        glLightfv(id, GL_DIFFUSE, light.diffuse);
        glLightfv(id, GL_SPECULAR, light.specular);
        glLightfv(id, GL_POSITION, light.type == kDirectionalLight ? kDirectionalPosition : kPointPosition);
        if (light.type == kSpotLight) {
            glLightfv(id, GL_SPOT_DIRECTION, kSpotDirection);
        }
    }
}

void Renderer::setDefaultMaterial(float r, float g, float b) {
    if (!hasWindow()) {
        return;
    }
    const GLfloat colour[4] = {r, g, b, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, colour);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
    glMaterialfv(GL_FRONT, GL_SPECULAR, kNoSpecular);
    currentMaterial = nullptr;
    currentTexture = nullptr;
    materialApplied = false;
    glDisable(GL_TEXTURE_2D);
}

void Renderer::applyMaterial(Material* m) {
    if (m == nullptr) {
        // Lit like every other face, also after debug drawing has switched lighting off.
        setDefaultMaterial(kDefaultGrey, kDefaultGrey, kDefaultGrey);
        glEnable(GL_LIGHTING);
        materialApplied = true;
        return;
    }
    currentMaterial = m;
    materialApplied = true;
    glMaterialfv(GL_FRONT, GL_AMBIENT, m->ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, m->diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, m->specular);
    if (m->twoSided) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
    }
    glMaterialf(GL_FRONT, GL_SHININESS, shininessExponent(m->shininess));
    if (m->texture != nullptr) {
        bindTexture(*m->texture);
    } else {
        glDisable(GL_TEXTURE_2D);
        currentTexture = nullptr;
    }
    glEnable(GL_LIGHTING);
}

void Renderer::uploadTexture(Texture& t) {
    if (t.uploaded) {
        return;
    }
    const int bytesPerPixel = t.hasAlpha ? 4 : 3;
    // A buffer shorter than the size claims is never read: the texture stays without pixels.
    const size_t needed = static_cast<size_t>(t.width > 0 ? t.width : 0) *
                          static_cast<size_t>(t.height > 0 ? t.height : 0) * bytesPerPixel;
    if (needed > 0 && t.pixels.size() >= needed) {
        glGenTextures(1, &t.glName);
        glBindTexture(GL_TEXTURE_2D, t.glName);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, bytesPerPixel, t.width, t.height, 0, t.hasAlpha ? GL_RGBA : GL_RGB,
                     GL_UNSIGNED_BYTE, t.pixels.data());
    }
    t.uploaded = true;
}

void Renderer::bindTexture(Texture& t) {
    if (!hasWindow()) {
        return;
    }
    uploadTexture(t);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t.glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (t.hasAlpha) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glShadeModel(GL_SMOOTH);
    currentTexture = &t;
}

void Renderer::drawModel(Model& model, const TRANSFORM& t) {
    if (!hasWindow()) {
        return;
    }
    for (const auto& meshPtr : model.meshes) {
        Mesh& mesh = *meshPtr;
        applyTransform(t);
        if (mesh.displayList != 0 && !rebuildLists) {
            glCallList(static_cast<GLuint>(mesh.displayList));
            continue;
        }
        // Textures are uploaded before the list is opened: an image given while a list is
        // compiled would be recorded in it and uploaded again at every call.
        for (const MeshTriangle& tri : mesh.triangles) {
            if (tri.material != nullptr && tri.material->texture != nullptr) {
                uploadTexture(*tri.material->texture);
            }
        }
        // The list records every material and texture change from its first triangle on.
        currentMaterial = nullptr;
        currentTexture = nullptr;
        materialApplied = false;
        if (mesh.displayList != 0) {
            glDeleteLists(static_cast<GLuint>(mesh.displayList), 1);
        }
        mesh.displayList = static_cast<int>(glGenLists(1));
        glNewList(static_cast<GLuint>(mesh.displayList), GL_COMPILE_AND_EXECUTE);
        const bool haveNormals = mesh.normals.size() >= 3 * mesh.triangles.size();
        for (size_t j = 0; j < mesh.triangles.size(); ++j) {
            const MeshTriangle& tri = mesh.triangles[j];
            if (!hasValidCorners(mesh, tri)) {
                continue;
            }
            if (tri.material != currentMaterial || !materialApplied) {
                applyMaterial(tri.material);
            }
            const int corners[3] = {tri.a, tri.b, tri.c};
            glBegin(GL_TRIANGLES);
            for (int k = 0; k < 3; ++k) {
                const int v = corners[k];
                if (currentTexture != nullptr && v < static_cast<int>(mesh.texCoords.size())) {
                    // The stored components are exchanged: s from v, t from u.
                    glTexCoord2f(mesh.texCoords[v].v, mesh.texCoords[v].u);
                }
                if (haveNormals) {
                    const VECTOR& n = mesh.normals[3 * j + k];
                    glNormal3f(n.x, n.y, n.z);
                }
                const VECTOR& p = mesh.points[v];
                glVertex3f(p.x, p.y, p.z);
            }
            glEnd();
            if (showNormals && haveNormals) {
                plainColorMode();
                setColor(1.0f, 1.0f, 1.0f);
                for (int k = 0; k < 3; ++k) {
                    drawArrow(mesh.points[corners[k]], mesh.normals[3 * j + k]);
                }
            }
        }
        glEndList();
    }
}

void Renderer::drawAxes(const TRANSFORM& t) {
    if (!hasWindow()) {
        return;
    }
    applyTransform(t);
    plainColorMode();
    const VECTOR origin;
    setColor(1.0f, 0.0f, 0.0f);
    drawArrow(origin, VECTOR(1.0f, 0.0f, 0.0f));
    setColor(0.0f, 1.0f, 0.0f);
    drawArrow(origin, VECTOR(0.0f, 1.0f, 0.0f));
    setColor(0.0f, 0.0f, 1.0f);
    drawArrow(origin, VECTOR(0.0f, 0.0f, 1.0f));
}

void Renderer::plainColorMode() {
    if (!hasWindow()) {
        return;
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    currentMaterial = nullptr;
    currentTexture = nullptr;
    materialApplied = false;
}

void Renderer::setColor(float r, float g, float b) {
    if (hasWindow()) {
        glColor3f(r, g, b);
    }
}
