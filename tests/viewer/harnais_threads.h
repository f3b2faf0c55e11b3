// The harness of the live and playback thread tests: the owners a thread is handed, fresh and
// the test's own (a channel set with its locks created and its records free, a tile set, a
// site model, a playback cursor, the wait tables), so that what a thread does shows on them
// and never on the process's own objects. A test points a channel at a peer on 127.0.0.1
// (Pointe) or feeds the thread's input itself, and reads what the tile gets: the channel's
// picture buffer and the pictures the thread publishes for the tile's display (Affiche).
//
// Header only: the thread tests of several programs include it, each linking the libraries of
// the threads it tests.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "viewer/core/channel_set.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"
#include "viewer/live/tile_set.h"

namespace testing_support {

class HarnaisThreads {
 public:
  HarnaisThreads()
      : voies_(std::make_unique<TJeuVoies>()),
        tuiles_(std::make_unique<TTuiles>()),
        sites_(std::make_unique<TModeleSites>()),
        lecture_(std::make_unique<TLectureMagneto>()),
        delais_(std::make_unique<TDelaisViewer>()) {
    CreeVerrous();
    voies_->InitialiseVoies();
  }
  ~HarnaisThreads() { ArreteAffichage(); }
  HarnaisThreads(const HarnaisThreads&) = delete;
  HarnaisThreads& operator=(const HarnaisThreads&) = delete;

  // The owners handed to the threads under test.
  TJeuVoies& Voies() { return *voies_; }
  TTuiles& JeuTuiles() { return *tuiles_; }
  TModeleSites& Sites() { return *sites_; }
  TLectureMagneto& Lecture() { return *lecture_; }
  TDelaisViewer& Delais() { return *delais_; }

  // Every channel lock of the set (again, after a case closed them with FermeVerrous).
  void CreeVerrous() {
    for (int n = 0; n < kNbVerrousVoies; ++n) voies_->CreeVerrou(n);
  }

  // f(record) under the channel's lock; false when the lock was not had.
  template <class F>
  bool Sous(int voie, F&& f) {
    return voies_->SousVerrou(voie, std::forward<F>(f));
  }
  // A field of the channel's record, read under its lock.
  template <class T>
  T Lit(int voie, T TVoie::*champ) {
    T r{};
    Sous(voie, [&](TVoie& v) { r = v.*champ; });
    return r;
  }

  // The channel's picture buffer (ImageDirect, TamponImage): one of the harness's own, of the
  // size a tile's buffer has, as the main window gives each channel.
  std::uint8_t* DonneTampon(int voie) {
    tampons_.emplace_back(kTailleTamponImage);
    std::uint8_t* t = tampons_.back().data();
    Sous(voie, [&](TVoie& v) { v.TamponImage = v.ImageDirect = t; });
    return t;
  }
  // The channel's stream comes from host:port (a peer on 127.0.0.1).
  void Pointe(int voie, const std::string& hote, int port) {
    Sous(voie, [&](TVoie& v) {
      CopieTexte(v.Hote, hote);
      v.Port = port;
    });
  }

  // The tile's display of a channel, as its display thread takes the pictures: every picture
  // published (NouvelleImageDirect) is counted and taken.
  void Affiche(int voie) {
    ArreteAffichage();
    fin_ = false;
    affichage_ = std::thread([this, voie] {
      while (!fin_) {
        Sous(voie, [&](TVoie& v) {
          if (v.NouvelleImageDirect == 0) return;
          ++affichees_;
          v.NouvelleImageDirect = 0;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  // The pictures the tile's display took.
  int ImagesAffichees() const { return affichees_.load(); }
  void ArreteAffichage() {
    fin_ = true;
    if (affichage_.joinable()) affichage_.join();
  }

 private:
  std::unique_ptr<TJeuVoies> voies_;
  std::unique_ptr<TTuiles> tuiles_;
  std::unique_ptr<TModeleSites> sites_;
  std::unique_ptr<TLectureMagneto> lecture_;
  std::unique_ptr<TDelaisViewer> delais_;
  std::vector<std::vector<std::uint8_t>> tampons_;
  std::thread affichage_;
  std::atomic<bool> fin_{true};
  std::atomic<int> affichees_{0};
};

}  // namespace testing_support
