// The live decoding thread in the accelerated display mode: after the intake it does not
// decode but cuts whole coded pictures out of its work buffer (picture_cutting.h) and hands
// each one, still compressed, to the display control of the tile that shows the channel, and
// to the zoom window's control when that window follows the tile. Around that it shows the
// tile's control or its ordinary picture by the channel's fault state, has the main thread
// activate the tile's graph (under VerrouDirectX and the tile set's ChangementGrapheDX) and
// deactivate it on a fault without data or when the channel goes idle.
//
// Every picture is copied into the thread's hand-off buffer, which stays unchanged until the
// push source has taken the picture: before the next copy the thread waits for that (or
// withdraws a hand-off that was not taken within the control's bound).
#pragma once

#include <cstdint>
#include <memory>

#include "viewer/core/delais_viewer.h"
#include "viewer/live/liaison_directx.h"
#include "viewer/live/th_decode_client.h"

class TQSDirectX2;

inline constexpr std::int32_t kTailleRemiseDirectX = 1'048'576;

class TH_DecodeClientDX : public TH_DecodeClient {
 public:
  // tuiles: the tile set holding the tiles' and the zoom window's display controls and the
  // graph change mark; directX: the accelerated display's graph changes and zoom window.
  TH_DecodeClientDX(bool suspendu, int voie, TJeuVoies& voies, TTuiles& tuiles,
                    TThreadsDirect& threadsDirect, TModulesDecodage modules,
                    TModulesDirectX directX, const DelaisDecodage& delais,
                    const DelaisRemiseDirectX& remise,
                    const DecodeursVideo& decodeurs = DecodeursExterieurs());
  ~TH_DecodeClientDX() override;

  // For the tests: pictures handed over, to the tile and to the zoom window.
  int NbRemises() const { return nbRemises_.load(); }
  int NbRemisesZoom() const { return nbRemisesZoom_.load(); }
  bool Connecte() const { return connecte_.load(); }

 protected:
  void PasseDirectX() override;
  void RelacheDirectX() override;

 private:
  bool EtatTuile(TQSDirectX2* controle, bool surTuile);  // false: the pass ends
  void Active(TQSDirectX2* controle);
  void Desactive();
  void Decoupe(TQSDirectX2* controle, bool surTuile);
  bool Remet(TQSDirectX2* controle, std::int32_t debut, std::int32_t longueur);
  void Log(const char* texte);

  TTuiles& tuiles_;
  const TModulesDirectX directX_;
  const DelaisRemiseDirectX remise_;
  std::unique_ptr<std::uint8_t[]> tamponRemise_;
  std::int32_t longueurRemise_ = 0;  // passed by address to SetPointeur
  std::atomic<bool> connecte_{false};
  bool deconnecteDefaut_ = false;
  std::int32_t passesDefaut_ = 0;
  std::int32_t rates_ = 0;
  std::int32_t finConsommee_ = 0;
  bool zoomAlimente_ = false;
  TQSDirectX2* controleRemis_ = nullptr;  // the tile control that got the last picture
  TQSDirectX2* zoomRemis_ = nullptr;  // the zoom control that holds the last picture
  int etatMontre_ = -1;  // 1 control shown, 0 picture shown, -1 not asked yet
  int tuileMontree_ = -1;
  std::atomic<int> nbRemises_{0};
  std::atomic<int> nbRemisesZoom_{0};
};
