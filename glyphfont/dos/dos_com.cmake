# add_dos_com(TARGET FILE SOURCES...): builds the real-mode DOS program FILE (a flat
# .COM) from C++ sources with the machine's g++ in 16-bit mode, start-up code and
# linker script of glyphfont/dos, into ${CMAKE_BINARY_DIR}/dos/.
# Cache variables, so that the test folders can build DOS programs too.
set(DOS_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(DOS_GXX ${CMAKE_CXX_COMPILER} CACHE INTERNAL "")
else()
  find_program(DOS_GXX g++ REQUIRED)
endif()
# Without -march=i386 gcc may use instructions (cmov) that DOSBox lacks.
set(DOS_CXX_FLAGS -std=c++20 -m16 -march=i386 -Os -Wall -Wextra
  -ffreestanding -nostdlib -fno-exceptions -fno-rtti -fno-pie -fno-pic
  -fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics
  -fcf-protection=none CACHE INTERNAL "")

function(add_dos_com target file)
  set(out_dir ${CMAKE_BINARY_DIR}/dos)
  set(obj_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.dir)
  set(objects ${obj_dir}/start.o ${obj_dir}/runtime.o)
  add_custom_command(OUTPUT ${obj_dir}/start.o
    COMMAND ${CMAKE_COMMAND} -E make_directory ${obj_dir}
    COMMAND ${DOS_GXX} -m16 -c ${DOS_DIR}/start.S -o ${obj_dir}/start.o
    DEPENDS ${DOS_DIR}/start.S VERBATIM)
  foreach(source ${DOS_DIR}/runtime.cpp ${ARGN})
    get_filename_component(name ${source} NAME_WE)
    set(object ${obj_dir}/${name}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${obj_dir}
      COMMAND ${DOS_GXX} ${DOS_CXX_FLAGS} -I${PROJECT_SOURCE_DIR}
              -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source} DEPFILE ${object}.d VERBATIM)
    if(NOT name STREQUAL "runtime")
      list(APPEND objects ${object})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${out_dir}/${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${DOS_GXX} -m16 -nostdlib -static -no-pie -Wl,--build-id=none
            -T ${DOS_DIR}/com.ld -o ${out_dir}/${file} ${objects}
    DEPENDS ${objects} ${DOS_DIR}/com.ld VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out_dir}/${file})
endfunction()
