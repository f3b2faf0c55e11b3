// The codec libraries' own messages ("h264 : no frame!") in the viewer's logs, never on the
// terminal: a live decoding thread's in its channel's decoding log, a playback thread's in
// its channel's playback log, any other thread's in the general log. Those logs are written
// with the "DEBUG" switch only, so without it the messages go nowhere.
#pragma once

enum class TJournalCodec { General, Decodage, Lecture };

// The log that the codec messages of the calling thread go to (the general log until then).
void JournalCodecDuThread(TJournalCodec journal, int voie);

// Hands the codec libraries' messages to the logs above (once, at start).
void InstalleJournalCodec();
