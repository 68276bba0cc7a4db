// RecordingDraw: a drawing target for tests that keeps every call in order, with what it was
// given and the colour current when it came, so that a test can ask what the engine drew
// without a window.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "core/DebugDraw.h"

class RecordingDraw final : public DebugDraw {
  public:
    enum class Kind { Transform, PlainMode, Colour, Arrow, Line, GradientLine, Box, Polygon, Plane, Model };

    /// One call. What a and b hold depends on the kind: the two ends of a line, the point and
    /// vector of an arrow or a plane, the corners of a box, the colour of a setColor.
    struct Call {
        Kind kind;
        VECTOR a;
        VECTOR b;
        VECTOR colourA;       // the current colour (a gradient line: the colour at a)
        VECTOR colourB;       // likewise; a gradient line: the colour at b
        TRANSFORM transform;  // applyTransform: the pose given
    };

    void applyTransform(const TRANSFORM& t) override {
        Call c = call(Kind::Transform);
        c.transform = t;
        calls.push_back(c);
    }
    void plainColorMode() override { calls.push_back(call(Kind::PlainMode)); }
    void setColor(float r, float g, float b) override {
        colour = VECTOR(r, g, b);
        calls.push_back(call(Kind::Colour, colour));
    }
    void drawArrow(const VECTOR& p, const VECTOR& v) override { calls.push_back(call(Kind::Arrow, p, v)); }
    void drawLine(const VECTOR& a, const VECTOR& b) override { calls.push_back(call(Kind::Line, a, b)); }
    void drawGradientLine(const VECTOR& a, const VECTOR& ca, const VECTOR& b, const VECTOR& cb) override {
        Call c = call(Kind::GradientLine, a, b);
        c.colourA = ca;
        c.colourB = cb;
        calls.push_back(c);
    }
    void drawBox(const VECTOR& lo, const VECTOR& hi) override { calls.push_back(call(Kind::Box, lo, hi)); }
    void drawPolygon(std::span<const VECTOR>) override { calls.push_back(call(Kind::Polygon)); }
    void drawPlane(const VECTOR& p, const VECTOR& n) override { calls.push_back(call(Kind::Plane, p, n)); }
    void drawModel(Model&, const TRANSFORM&) override { calls.push_back(call(Kind::Model)); }
    int drawMode() const override { return 0; }

    /// The calls of the given kinds, in order.
    std::vector<Call> of(std::initializer_list<Kind> kinds) const {
        std::vector<Call> chosen;
        for (const Call& c : calls) {
            for (Kind k : kinds) {
                if (c.kind == k) {
                    chosen.push_back(c);
                    break;
                }
            }
        }
        return chosen;
    }
    int count(Kind kind) const { return static_cast<int>(of({kind}).size()); }
    /// Nothing drawn and no transform loaded (colour changes alone draw nothing).
    bool nothingDrawn() const { return of({Kind::Colour}).size() == calls.size(); }

    /// The calls as text, one line each, vectors rounded to 0.01: "identity" or "transform",
    /// "plain", "color (r g b)", "arrow (p)(v)", "line (a)(b)", and the bare kind otherwise.
    std::vector<std::string> text() const {
        static const char* const kNames[] = {"transform", "plain", "color",   "arrow", "line",
                                             "gradient",  "box",   "polygon", "plane", "model"};
        std::vector<std::string> lines;
        for (const Call& c : calls) {
            switch (c.kind) {
                case Kind::Transform: {
                    const bool identity =
                        c.transform.position == VECTOR() && c.transform.orientation.w == 1.0f;
                    lines.push_back(identity ? "identity" : "transform");
                    break;
                }
                case Kind::Colour:
                    lines.push_back("color " + text(c.a));
                    break;
                case Kind::Arrow:
                case Kind::Line:
                    lines.push_back(std::string(kNames[static_cast<int>(c.kind)]) + " " + text(c.a) +
                                    text(c.b));
                    break;
                default:
                    lines.push_back(kNames[static_cast<int>(c.kind)]);
            }
        }
        return lines;
    }

    /// A vector rounded to 0.01 as "(x y z)".
    static std::string text(const VECTOR& v) {
        char s[64];
        std::snprintf(s, sizeof s, "(%.2f %.2f %.2f)", v.x + 0.0f, v.y + 0.0f, v.z + 0.0f);
        return s;
    }

    std::vector<Call> calls;
    VECTOR colour;  // the colour of the last setColor

  private:
    Call call(Kind kind, const VECTOR& a = VECTOR(), const VECTOR& b = VECTOR()) const {
        return {kind, a, b, colour, colour, TRANSFORM()};
    }
};
