// The trace of a run (--trace): after every pass of the frame loop, one CSV row per body with
// its committed state, so that a run can be followed frame by frame outside the program.
// Bodies are numbered as in the state document's "bodies" (creation order, the terrain first
// in the demo); floats use %.9g so that they read back to the same value.
#pragma once

#include <cstdio>
#include <string>

class World;

class StateTrace {
  public:
    /// The first line of the file.
    static constexpr const char* kHeader = "pass,frame,body,x,y,z,qx,qy,qz,qw,vx,vy,vz,wx,wy,wz\n";

    StateTrace() = default;
    ~StateTrace();
    StateTrace(const StateTrace&) = delete;
    StateTrace& operator=(const StateTrace&) = delete;

    /// Creates the file and writes the header. False, with the reason, when it cannot.
    bool open(const std::string& path, std::string& reason);
    bool isOpen() const { return file != nullptr; }
    /// The rows of every body of world after pass (1-based) with the application at frame.
    void write(int pass, int frame, const World& world);
    /// Flushes and closes the file. False, with the reason, when any part could not be written.
    bool close(std::string& reason);

  private:
    /// Writes text; remembers the first failure.
    void put(const std::string& text);

    std::FILE* file = nullptr;
    int failure = 0;   // errno of the first failed write, 0 while all went well
    std::string rows;  // the rows of one pass, written at once
};
