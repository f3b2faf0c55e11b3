// Wrong-way detection at the doors of the previewed camera.
//
// A door is a barrier given by two points and a third point on its forbidden side (percent of
// the reduced picture, y from the top; TypePorte 3, the page's count of points). Its line is
// computed on the first picture analysed with wrong-way detection and again whenever the
// doors or the picture size change (TH_analyse::PortesCalculees, BasePortes): ModePorte 1 or
// 2 for a vertical barrier (forbidden
// towards larger or smaller x, PentePorte holding its x), 3 or 4 for a sloping one
// y = PentePorte x + OrdonneePorte (forbidden downwards or upwards). At each picture with blobs
// every examined door follows the blob nearest to its line; two followed positions on the
// allowed side moving towards the barrier, then one beyond it within the barrier's box, make a
// passage: SensInterdit is set and a history line "Sens interdit porte <n>" is written.
#pragma once

#include <cstdint>

#include "suite/records/camera.h"

class TH_analyse;
struct TBlobs;

inline constexpr int kNbPortes = 4;

// Installs the door step into EtapesAnalyse.
void InstallePortes();

// Door step of one successful wrong-way detector call.
void EtapePortes(TH_analyse& a, const TBlobs& blobs, std::int32_t hauteur, std::int32_t largeur);

// Computes the modes and lines of the four doors and clears their followed positions.
void CalculePortes(TH_analyse& a, std::int32_t hauteur, std::int32_t largeur);
// Centre of the blob nearest to the door's line (the first of equally near ones), (0, 0) for
// an empty list.
TPointImage BlobLePlusProche(std::int32_t mode, double pente, double ordonnee, std::int32_t nbBlobs,
                             const std::int32_t* x, const std::int32_t* y);
// Follows the blobs at every examined door; true at the first door that sees a passage (the
// doors after it are not examined in that call).
bool TestePortes(TH_analyse& a, const std::int32_t* x, const std::int32_t* y, std::int32_t nbBlobs,
                 std::int32_t hauteur, std::int32_t largeur);
