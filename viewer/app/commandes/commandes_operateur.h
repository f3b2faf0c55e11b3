// The operator's commands hosted by the main window: the camera commands of the tiles, the
// talk menu, the joystick's check box and the detection overlay's box. Called by the window's
// creation, with the window's owners, views and modules (which outlive what is installed).
#pragma once

class QWidget;
class TVueOptions;
class TVueTuiles;
struct TModulesFenetrePrincipale;
struct TProprietaires;

void InstalleCommandesOperateur(const TProprietaires& proprietaires, QWidget& fenetre,
                                TVueTuiles& tuiles, TVueOptions& options,
                                const TModulesFenetrePrincipale& modules);
