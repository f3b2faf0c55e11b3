#include "viewer/live/proprietaires.h"

const TProprietaires& ProprietairesDuProcessus() {
  // The objects themselves are renewed in place, so the references stay good for the process.
  static const TProprietaires proprietaires{JeuVoies, Tuiles, ModeleSites, LectureMagneto,
                                            DelaisViewer};
  return proprietaires;
}
