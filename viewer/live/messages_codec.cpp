/*
 * Sends each message of the codec libraries to a log chosen by the thread that emits it. The
 * choice and the channel number are thread-local, so JournalCodecDuThread must be called on the
 * very thread whose messages it directs.
 */
#include "viewer/live/messages_codec.h"

#include "outside/journal_codec.h"
#include "suite/rotating_log.h"

namespace {

thread_local TJournalCodec t_journal = TJournalCodec::General;
thread_local int t_voie = 0;

void EcritMessageCodec(const char* ligne) {
  switch (t_journal) {
    case TJournalCodec::Decodage:
      EcritLogDecodeClient(t_voie, ligne);
      break;
    case TJournalCodec::Lecture:
      EcritLogMagnetoVoie(t_voie, ligne);
      break;
    case TJournalCodec::General:
      EcritLogRedirorurazur(ligne, 0);
      break;
  }
}

}  // namespace

void JournalCodecDuThread(TJournalCodec journal, int voie) {
  t_journal = journal;
  t_voie = voie;
}

void InstalleJournalCodec() {
  tov::RedirigeJournalCodec(&EcritMessageCodec);
}
