// The questions about the real radio, one function each. Each writes its exchanges to the
// session's transcript and returns its verdict; each that changes a setting puts it back
// itself before it returns (the final put-back confirms it all once more).
#pragma once

#include "catcheck/catcheck.h"
#include "catcheck/radio_settings.h"
#include "catcheck/session.h"

namespace tidewell::catcheck {

// 1. Which form selects SWR: "MS30" (meter first) or "MS03", told by the bare RM reply's
//    meter code, which names the selected meter even in receive.
Answer ask_meter_selection(Session& session, const RadioSettings& found);
// 2. Whether MD0 follows the active VFO or always means VFO A.
Answer ask_mode_reads(Session& session, const RadioSettings& found);
// 3. Whether the 60 m band select "BS02" is taken, and where VFO A goes.
Answer ask_sixty_metres(Session& session, const RadioSettings& found);
// 4. The USB audio level menu "EX010307", read only.
Answer ask_usb_audio_menu(Session& session);
// 5. Whether mic gain can be read and set in CW-U and RTTY-L.
Answer ask_mic_gain(Session& session, const RadioSettings& found);
// 6. How many digits follow "FN" and "BY".
Answer ask_reply_forms(Session& session);
// 8. How long a band select takes to show in the frequency.
Answer ask_recall_time(Session& session, const RadioSettings& found);

}  // namespace tidewell::catcheck
