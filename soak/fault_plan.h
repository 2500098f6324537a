// The faults the soak puts on the simulated radio, picked at random from a seed: what to
// tell tidewell-rigsim to start one, what to tell it to end it, and how long each lasts.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tidewell::soak {

struct Fault {
    std::string name;                // for the report, e.g. "cable pulled"
    std::vector<std::string> start;  // control lines for tidewell-rigsim
    std::vector<std::string> end;
};

class FaultPlan {
  public:
    // `interval_s` is the mean pause between two faults; a fault lasts up to twice that.
    FaultPlan(std::uint64_t seed, double interval_s);

    Fault next_fault();
    double hold_s();   // how long the next fault lasts
    double pause_s();  // how long the radio then behaves before the next one

  private:
    Fault _single(int kind);
    int _between(int low, int high);

    std::mt19937_64 _random;
    double _interval_s;
};

}  // namespace tidewell::soak
