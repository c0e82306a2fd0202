# The layers, from plain C++ up to the window. A layer may include and link the layers before it in
# this list, never one after it; Qt starts at settings (QtCore only). cli/ builds on textutil and
# rewrite only. cmake/CheckLayers.cmake checks the #include lines of every source against this order.
set(KOTOBANE_LAYERS textutil rewrite settings qtplatform editor app)
set(KOTOBANE_CLI_LAYERS textutil rewrite)
set(KOTOBANE_QT_FREE_LAYERS textutil rewrite)

# kotobane_include_root(VAR FOLDER): sets VAR to a folder of the build tree that holds one symbolic
# link, named FOLDER, to the source folder FOLDER. With VAR on its include path a source finds
# `#include "FOLDER/File.h"` and nothing else of the source tree.
function(kotobane_include_root var folder)
  string(MAKE_C_IDENTIFIER "${folder}" id)
  set(root ${CMAKE_BINARY_DIR}/include/${id})
  set(link ${root}/${folder})
  set(target ${CMAKE_SOURCE_DIR}/${folder})
  set(current "")
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
  endif()
  if(NOT current STREQUAL target)
    file(REMOVE ${link})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${target} ${link} RESULT failed SYMBOLIC)
    if(failed)
      message(FATAL_ERROR "Cannot create the include root ${link} -> ${target}: ${failed}")
    endif()
  endif()
  set(${var} ${root} PARENT_SCOPE)
endfunction()

# kotobane_layer_includes(TARGET FOLDER): TARGET's own include root, passed on to every target that
# links it: `#include "FOLDER/File.h"` compiles only in TARGET and the targets built on it.
function(kotobane_layer_includes target folder)
  kotobane_include_root(root ${folder})
  target_include_directories(${target} PUBLIC ${root})
endfunction()
