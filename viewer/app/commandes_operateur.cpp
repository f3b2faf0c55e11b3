#include "viewer/app/commandes_operateur.h"

#include <QCheckBox>

#include "viewer/app/commandes_camera.h"
#include "viewer/app/fenetre_ptz.h"
#include "viewer/app/lecteur_principale.h"
#include "viewer/app/parler.h"
#include "viewer/app/th_joystick.h"

void InstalleCommandesOperateur(TLecteurPrincipale& fenetre) {
  InstalleCommandesCamera(fenetre);
  InstalleParler(fenetre);
  InstalleJoystickFenetre(fenetre);
  // The motion display of the selected tile's camera on the recorder: shown while the box is
  // checked, normal otherwise.
  if (fenetre.FlagVisuMontrer != nullptr) {
    QObject::connect(fenetre.FlagVisuMontrer, &QCheckBox::clicked, &fenetre, [](bool coche) {
      if (coche) {
        FlagVisuMontrerClick();
      } else {
        FlagVisuNormaleClick();
      }
    });
  }
}
