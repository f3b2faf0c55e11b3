// The own messages of the codec libraries. The stand-ins of the installation's outside
// libraries decode and read streams with libavcodec and libavformat, which write their
// diagnostics ("non-existing PPS 0 referenced", "no frame!") to the standard error stream
// unless told otherwise; the installation's libraries never write to a terminal. So each
// stand-in silences them when it opens a decoder or a stream (SilenceJournalCodec), and a
// program that wants them in a log of its own hands a sink to RedirigeJournalCodec.
//
// The hook is process-wide: a sink receives the warnings and errors of every codec library
// of the process, one whole line at a time (without its line end, after the name of the
// codec or component that wrote it: "h264 : no frame!"), on the thread that called the
// library, so that the program can tell whose line it is by the thread. Lines of information
// and debugging are left out.
#pragma once

namespace tov {

// The codec libraries write nothing unless a sink was given.
void SilenceJournalCodec();

using SortieJournalCodec = void (*)(const char* ligne);
// Installs the sink (nullptr: back to silence). The sink may run on any thread at once.
void RedirigeJournalCodec(SortieJournalCodec sortie);

}  // namespace tov
