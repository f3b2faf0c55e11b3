# kp_unity(TARGET [BATCH n] [APART a.cpp b.cpp ...]), paths from the top of the tree
# Compiles the target's sources a batch at a time as one unit (CMake's unity build): the Qt
# and standard headers every source reads are then parsed once a batch instead of once a
# file. Only for the targets where it was measured to save compile time (docs/build.md).
# Sources listed under APART are compiled on their own: their file-local helpers share a name
# with another source's of the same target. KP_UNITY=OFF turns every unity build off.
option(KP_UNITY "Compile the large libraries a batch of sources at a time" OFF)

function(kp_unity target)
  cmake_parse_arguments(KU "" "BATCH" "APART" ${ARGN})
  if(NOT KP_UNITY OR NOT TARGET ${target})
    return()
  endif()
  if(NOT KU_BATCH)
    set(KU_BATCH 8)
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KU_BATCH})
  if(KU_APART)
    list(TRANSFORM KU_APART PREPEND "${PROJECT_SOURCE_DIR}/")
    set_source_files_properties(${KU_APART} TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# The candidate targets. Off by default until each is measured against its compile apart
# (scripts/compile_cpu.py) and the sanitizer test build passes with it (docs/build.md): the
# lists of sources kept apart are those found so far, not yet complete.
kp_unity(settings_common BATCH 16
  APART settings/common/deferred_actions.cpp
        settings/common/image_backup.cpp
        settings/common/records/till.cpp
        settings/common/store.cpp)
kp_unity(settings_engine BATCH 16
  APART settings/engine/acquisition_axis.cpp
        settings/engine/suspicious_objects.cpp
        settings/engine/acquisition_http.cpp
        settings/engine/acquisition_rtsp.cpp
        settings/engine/doors.cpp
        settings/engine/preview_link.cpp
        settings/engine/ptz_commands.cpp
        settings/engine/th_affichage_reglage.cpp)
kp_unity(settings_pages BATCH 16
  APART settings/pages/alarm_page.cpp
        settings/pages/camera_discovery.cpp
        settings/pages/circulation_page.cpp
        settings/pages/camera_page.cpp
        settings/pages/camera_page_modele.cpp
        settings/pages/cash_register_page.cpp
        settings/pages/device_page.cpp
        settings/pages/input_action_dialog.cpp
        settings/pages/input_state_dialog.cpp
        settings/pages/linked_cameras_page.cpp
        settings/pages/map_icon_dialogs.cpp
        settings/pages/map_page.cpp
        settings/pages/objet_page.cpp
        settings/pages/recipient_page.cpp
        settings/pages/storage_page.cpp
        settings/pages/telecommande_page.cpp
        settings/pages/tracking_page.cpp
        settings/pages/transmission_page.cpp)
kp_unity(viewer_core BATCH 16
  APART viewer/core/look_dialog.cpp
        viewer/core/overlay_data.cpp
        viewer/core/playback_events.cpp)
kp_unity(viewer_live BATCH 16
  APART viewer/live/audio_in.cpp)
kp_unity(viewer_playback BATCH 16
  APART viewer/playback/avi_file.cpp
        viewer/playback/caisses_omc.cpp
        viewer/playback/sortie_magneto.cpp
        viewer/playback/th_magneto_adsl_reduit.cpp
        viewer/playback/th_magneto_zones.cpp)
kp_unity(logviewer_core BATCH 16
  APART logviewer/aproposde.cpp)
