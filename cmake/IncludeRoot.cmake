# SPDX-License-Identifier: GPL-3.0-or-later
# One folder, one library, one include root. Includes name their folder from
# the top of the tree ("core/state.h", "ui/results/grform.h"); a library's
# include root is a folder of the build tree holding a link to its own
# folder only, under that same path. A library's code therefore compiles
# against its own folder and those of the libraries it links, and an include
# of any other folder of the program fails to compile
# (tests/architecture/check_includes stays as a backstop).
function(estlab_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
