/*
 * Attaches the tile camera commands, the talk menu and the joystick's check box to the main
 * window, then ties the motion-display box to the selected tile's display requests. The box's
 * handler keeps references to the channel set and site model, so both must outlive it.
 */
#include "viewer/app/commandes/commandes_operateur.h"

#include "viewer/app/commandes/commandes_camera.h"
#include "viewer/app/commandes/fenetre_ptz.h"
#include "viewer/app/commandes/th_joystick.h"
#include "viewer/app/parler/parler.h"
#include "viewer/app/vues/vue_options.h"
#include "viewer/live/proprietaires.h"

void InstalleCommandesOperateur(const TProprietaires& proprietaires, QWidget& fenetre,
                                TVueTuiles& tuiles, TVueOptions& options,
                                const TModulesFenetrePrincipale& modules) {
  InstalleCommandesCamera(proprietaires, fenetre, tuiles, modules);
  // The lambda reads the selection when it is called, so the talk menu follows later clicks
  // instead of keeping the tile selected at installation.
  InstalleParler(proprietaires.Voies, proprietaires.Sites, fenetre, tuiles,
                 [] { return SelectionTuile.TuileSelectionnee; });
  InstalleJoystickFenetre(fenetre, options);
  // The motion display of the selected tile's camera on the recorder: shown while the box is
  // checked, normal otherwise.
  options.QuandOptionCliquee(TOptionVue::MontrerMouvements, &fenetre,
                             [&voies = proprietaires.Voies, &sites = proprietaires.Sites](bool coche) {
                               if (coche) {
                                 FlagVisuMontrerClick(voies, sites);
                               } else {
                                 FlagVisuNormaleClick(voies, sites);
                               }
                             });
}
