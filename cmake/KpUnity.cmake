# kp_unity(TARGET [BATCH n] [APART a.cpp b.cpp ...]), paths from the top of the tree
# Compiles the target's sources a batch at a time as one unit (CMake's unity build): the Qt
# and standard headers every source reads are parsed, and the inline code they hold compiled,
# once a batch instead of once a file. Only for the targets where it was measured to save
# compile time (scripts/compile_cpu.py, docs/build.md). Sources listed under APART are
# compiled on their own: their file-local helpers share a name (or an overload set, through
# a file's using-directive) with another source's of the same target. A new file-local
# helper must not take a name another source of its target already uses: a unit that does
# not compile says which. KP_UNITY=OFF compiles every source apart.
option(KP_UNITY "Compile the large libraries a batch of sources at a time" ON)

function(kp_unity target)
  cmake_parse_arguments(KU "" "BATCH" "APART" ${ARGN})
  if(NOT KP_UNITY OR NOT TARGET ${target})
    return()
  endif()
  if(NOT KU_BATCH)
    set(KU_BATCH 8)
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KU_BATCH})
  # A unit includes the sources as if they were headers: g++ would then warn of a test class
  # derived from a fixture of an anonymous namespace, which only a real header makes a fault.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  if(KU_APART)
    list(TRANSFORM KU_APART PREPEND "${PROJECT_SOURCE_DIR}/")
    set_source_files_properties(${KU_APART} TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# The libraries (viewer/app and viewer/playback are not listed yet).
kp_unity(suite_common BATCH 16
  APART suite/deferred_actions.cpp
        suite/image_backup.cpp
        suite/records/till.cpp
        suite/store.cpp)
kp_unity(settings_engine BATCH 16
  APART settings/engine/acquisition_axis.cpp
        settings/engine/suspicious_objects.cpp
        settings/engine/acquisition_http.cpp
        settings/engine/acquisition_rtsp.cpp
        settings/engine/doors.cpp
        settings/engine/preview_link.cpp
        settings/engine/ptz_commands.cpp
        settings/engine/th_affichage_reglage.cpp)
kp_unity(settings_pages BATCH 16)
kp_unity(settings_window BATCH 16
  APART settings/window/about.cpp
        settings/window/login.cpp
        settings/window/main_tools.cpp
        settings/window/objects.cpp
        settings/window/page_dispatcher.cpp
        settings/window/pickers.cpp
        settings/window/reglage.cpp
        settings/window/skin_editor.cpp
        settings/window/small_dialogs.cpp
        settings/window/tree.cpp
        settings/window/users_page.cpp)
kp_unity(suite_controls BATCH 16)
kp_unity(lecteurkp9_core BATCH 16)
kp_unity(viewer_core BATCH 16
  APART viewer/core/look_dialog.cpp
        viewer/core/overlay_data.cpp
        viewer/core/playback_events.cpp)
kp_unity(viewer_live BATCH 16
  APART viewer/live/audio_in.cpp)
kp_unity(logviewer_core BATCH 16
  APART logviewer/aproposde.cpp)

# The test programs of several sources where one unit saves at least a fifth (not those of
# tests/viewer yet). A test program is one unit: its sources share one anonymous namespace.
kp_unity(test_platform_net BATCH 16)
kp_unity(test_logviewer BATCH 16)
kp_unity(test_settings_main_tools_programme BATCH 16)
kp_unity(test_settings_window BATCH 16)
kp_unity(test_settings_tree BATCH 16)
kp_unity(test_settings_objects BATCH 16)
kp_unity(test_records BATCH 16)
kp_unity(test_records_alarms BATCH 16)
kp_unity(test_records_devices BATCH 16)
kp_unity(test_controls BATCH 16)
kp_unity(test_settings_page_texts BATCH 16)
kp_unity(test_settings_recorder_pages BATCH 16)
kp_unity(test_settings_alarm_pages BATCH 16)
kp_unity(test_settings_detection_pages BATCH 16)
kp_unity(test_settings_device_pages BATCH 16)
kp_unity(test_settings_map_ptz_pages BATCH 16)
kp_unity(test_settings_pages_pilote BATCH 16)
kp_unity(test_outside BATCH 16)
kp_unity(test_pushfilter BATCH 16)
kp_unity(test_player BATCH 16)
