#!/usr/bin/env bash
# Writes on its standard output a demo event history (historique.txt) for the two weeks
# that end on the given day (today by default): logviewer/install/historique-demo.sh [YYYY-MM-DD]
# The lines are those the settings program and the viewer write: seven fields, each followed
# by a TAB, then CR LF; texts in code page 1252.
set -euo pipefail
fin=${1:-$(date +%F)}

e=$'\xe9'      # é
a=$'\xe0'      # à
c=$'\xea'      # ê
camera="Cam${e}ra"

ligne() {  # date-time, event, code, user, equipment code, equipment, detail
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t\r\n' "$@"
}

cameras=("ENTREE" "PARKING" "QUAI 2" "ACCUEIL")
for ((n = 13; n >= 0; n--)); do
  jour=$(date -d "$fin -$n days" +%d/%m/%Y)
  cam=${cameras[$((n % 4))]}
  autre=${cameras[$(((n + 1) % 4))]}
  ligne "$jour 06:58:12" "Logon Automatique" V "poste1" "" "" ""
  ligne "$jour 07:02:40" "Identification" V "dupont" "" "" "D${e}but"
  ligne "$jour 07:15:03" "Passage en Monitoring" V "dupont" "" "" ""
  if ((n % 3 == 0)); then
    ligne "$jour 08:21:5$((n % 10))" "Etat $camera" E "" C "$cam" "Connexion refus${e}e par la cam${e}ra"
  fi
  ligne "$jour 09:4$((n % 10)):10" "Commande PTZ" V "dupont" C "$cam" "D${e}placement au Preset $((n % 4 + 1))"
  if ((n % 2 == 0)); then
    ligne "$jour 10:05:33" "Sens interdit porte $((n % 4 + 1))" E "" C "$autre" ""
  fi
  ligne "$jour 11:30:00" "Commande d'enregistrement" V "martin" C "$autre" "D${e}but"
  ligne "$jour 11:45:00" "Commande d'enregistrement" V "martin" C "$autre" "Fin"
  if ((n % 4 == 1)); then
    ligne "$jour 13:12:45" "Commande de sortie" T "" P "PERIPH 1" "Sortie 2 activ${e}e"
    ligne "$jour 13:12:46" "Acquittement d'alarme" V "martin" "" "" ""
  fi
  ligne "$jour 14:20:18" "Passage en Magn${e}to" V "martin" "" "" ""
  ligne "$jour 14:31:02" "Exportation Film" V "martin" C "$cam" "le $jour de 10H00 ${a}  10H15"
  ligne "$jour 15:02:27" "Enregistrement Photo Monitoring" V "dupont" C "$autre" ""
  if ((n % 5 == 2)); then
    ligne "$jour 16:44:09" "Modification de l'aspect du redirorurazur" V "admin" "" "" ""
    ligne "$jour 16:50:00" "Demande mode r${e}glage" V "admin" "" "" ""
  fi
  ligne "$jour 18:59:59" "Identification" V "dupont" "" "" "Fin"
  if ((n == 0)); then
    ligne "$jour 19:10:00" "Demande d'arr${c}t d'application" V "poste1" "" "" ""
  fi
done
