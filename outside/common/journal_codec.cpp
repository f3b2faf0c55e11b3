#include "outside/journal_codec.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace tov {

namespace {

std::atomic<SortieJournalCodec> g_sortie{nullptr};

// A line may come in pieces (a message without its line end, then the rest): each thread
// gathers its own until the line end.
thread_local std::string t_ligne;

void Rappel(void* objet, int niveau, const char* format, va_list arguments) {
  const SortieJournalCodec sortie = g_sortie.load();
  if (sortie == nullptr || niveau > AV_LOG_WARNING || format == nullptr) return;
  char texte[1024];
  std::vsnprintf(texte, sizeof texte, format, arguments);
  if (t_ligne.empty() && objet != nullptr) {
    const AVClass* classe = *static_cast<const AVClass* const*>(objet);
    if (classe != nullptr && classe->item_name != nullptr) {
      t_ligne = std::string(classe->item_name(objet)) + " : ";
    }
  }
  t_ligne += texte;
  if (t_ligne.empty() || t_ligne.back() != '\n') {
    // A line that never ends is handed on once it grows long.
    if (t_ligne.size() < 4096) return;
  } else {
    t_ligne.pop_back();
  }
  sortie(t_ligne.c_str());
  t_ligne.clear();
}

}  // namespace

void SilenceJournalCodec() {
  // Only the libraries' own writer reads the level; a sink gets the lines whatever it is.
  av_log_set_level(AV_LOG_QUIET);
}

void RedirigeJournalCodec(SortieJournalCodec sortie) {
  g_sortie = sortie;
  if (sortie == nullptr) SilenceJournalCodec();
  av_log_set_callback(sortie != nullptr ? &Rappel : &av_log_default_callback);
}

}  // namespace tov
