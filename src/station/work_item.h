// What callers hand the station: a piece of work on the link, its class, and what to call
// when it is over.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "radio/errors.h"
#include "cat/yaesu_cat.h"
#include "station/radio_record.h"

namespace tidewell {

// The classes in the order the station serves them; polls fill the gaps below the last.
enum class WorkClass {
    Urgent,    // unkeying: ahead of everything, also inside a running snapshot
    Operator,  // the operator's actions, in the order made
    Client,    // sharing clients' writes, in the order they came
    Job,       // background work (the readout, the scanner's steps), below all the rest
};

// Work the station was stopped before it could run (or that came after the stop).
class StationStoppedError : public Error {
  public:
    StationStoppedError() : Error("The station has stopped.") {}
};

struct WorkOutcome {
    std::exception_ptr error;  // what the work threw; nothing when it succeeded
    double waited_s = 0.0;     // from submission to its start (0 when it never ran)
    double took_s = 0.0;       // its run on the link
    // The record's sequence that first shows the write (0 when nothing was published).
    std::uint64_t sequence = 0;

    bool ok() const { return !error; }
    // What the failure says; empty when the work succeeded.
    std::string error_text() const {
        if (!error) return {};
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "unknown error";
        }
    }
};

// All the steps of one unit: nothing else reaches the link between them, pauses included.
using Work = std::function<void(YaesuCAT&)>;
// Called once, on the station thread (or on the submitting thread when the station has
// stopped): it must return quickly and post anything further to its own thread.
using Completion = std::function<void(const WorkOutcome&)>;

struct WorkItem {
    WorkClass work_class = WorkClass::Operator;
    Work work;
    Completion done;
    RecordPatch patch;  // laid over the record once the work succeeded
    double submitted_at = 0.0;
};

}  // namespace tidewell
