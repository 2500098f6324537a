// What the steps of the check share: the link, the transcript the report is made from,
// the operator's progress lines and the safety rules every setting goes through.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catcheck/catcheck.h"
#include "catcheck/check_link.h"

namespace tidewell::catcheck {

// One entry of the transcript: a heading, an exchange or a remark.
struct TranscriptEntry {
    enum class Kind { Heading, Exchange, Note };
    Kind kind = Kind::Note;
    std::string text;
    catcheck::Exchange exchange;
};

// What the check may touch, as found before it changed anything.
struct RadioSettings {
    std::optional<int> auto_information;  // AI's digit; none when the radio refused "AI;"
    int active = 0;                       // 0: VFO A, 1: VFO B
    std::int64_t hz[2] = {0, 0};
    char mode[2] = {'0', '0'};
    std::optional<bool> split;
    std::optional<std::string> meter;  // the "MS" reply's parameters, which are also its set form
    std::optional<int> meter_code;     // the bare "RM" reply's meter code, to name it
    std::optional<int> mic_gain;
    // The modes are read only once VFO A is active, after the first settings: a check that
    // stops before has only the frequencies to put back.
    bool modes_known = false;
};

// The settings the check may change, each put back at the end.
enum class Setting { AutoInformation, ActiveVfo, VfoA, VfoB, Split, Meter, MicGain };

class Session {
  public:
    // Reads that the radio may refuse now and then are tried this often.
    static constexpr int ATTEMPTS = 3;
    static constexpr double WAIT_BETWEEN_ATTEMPTS = 0.1;
    // After a band select the radio recalls the band stack; a frequency sent sooner can be
    // overwritten by the recall.
    static constexpr double BAND_RECALL_GUARD = 0.5;

    Session(CheckLink& link, std::function<void(std::string_view)> progress);

    CheckLink& link() { return _link; }
    Clock& clock() { return _link.clock(); }

    void heading(std::string text);
    void note(std::string text);
    void progress(std::string_view line) const;
    const std::vector<TranscriptEntry>& transcript() const { return _transcript; }

    // One exchange, written down.
    Exchange read_once(std::string_view command, double wait = CheckLink::REPLY_WAIT);
    Exchange set_once(std::string_view command, double wait = CheckLink::SETTING_WAIT);
    // A read tried up to ATTEMPTS times until the reply is one `valid` accepts; returns
    // the last exchange (its reply may still be "?;", empty or of another form).
    Exchange read(std::string_view command,
                  const std::function<bool(std::string_view)>& valid = nullptr);
    // A setting: first the radio must be receiving (TransmitSeen otherwise), then the
    // command, tried again up to ATTEMPTS times in all while the radio answers "?;".
    Exchange set(std::string_view command);

    // Reads "TX;" (with retries); throws TransmitSeen when the radio transmits and
    // ValueMissing when it does not say.
    void require_receiving();
    // The transmit state: 0 receiving, 1.. transmitting, none when it does not say.
    std::optional<int> transmit_state();

    // Noted before the check first changes a setting: if the link is lost, these are the
    // ones the report asks the owner to check by hand.
    void touch(Setting setting) { _touched.insert(setting); }
    bool touched(Setting setting) const { return _touched.contains(setting); }

    // Remembered for the band recall guard.
    void band_selected() { _band_selected_at = clock().now(); }
    // Waits until the band recall guard since the last band select has passed.
    void wait_for_band_recall();

  private:
    void record(const Exchange& ex);

    CheckLink& _link;
    std::function<void(std::string_view)> _progress;
    std::vector<TranscriptEntry> _transcript;
    std::optional<double> _band_selected_at;
    std::set<Setting> _touched;
};

}  // namespace tidewell::catcheck
