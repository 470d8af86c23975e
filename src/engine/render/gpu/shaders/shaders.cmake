# The renderer's shaders are GLSL compiled to SPIR-V by glslc at build time and
# baked into travune_render as byte arrays. SDL's Vulkan backend creates a
# Vulkan 1.0 instance, so the code targets Vulkan 1.0 (SPIR-V 1.0).
find_program(GLSLC_EXECUTABLE glslc REQUIRED)

set(shader_dir ${CMAKE_CURRENT_LIST_DIR})
set(shader_out ${CMAKE_CURRENT_BINARY_DIR}/travune_shaders)
file(GLOB shader_sources CONFIGURE_DEPENDS ${shader_dir}/*.vert ${shader_dir}/*.frag)
file(GLOB shader_includes CONFIGURE_DEPENDS ${shader_dir}/*.glsl)

set(shader_binaries "")
foreach(source ${shader_sources})
  get_filename_component(file_name ${source} NAME)
  set(binary ${shader_out}/${file_name}.spv)
  add_custom_command(
    OUTPUT ${binary}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${shader_out}
    COMMAND ${GLSLC_EXECUTABLE} --target-env=vulkan1.0 -Werror -I ${shader_dir}
            -o ${binary} ${source}
    DEPENDS ${source} ${shader_includes}
    COMMENT "Compiling shader ${file_name}"
    VERBATIM)
  list(APPEND shader_binaries ${binary})
endforeach()

set(shader_code_cpp ${shader_out}/shader_code.cpp)
add_custom_command(
  OUTPUT ${shader_code_cpp}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${shader_code_cpp} "-DBINARIES=${shader_binaries}"
          -P ${shader_dir}/embed_shaders.cmake
  DEPENDS ${shader_binaries} ${shader_dir}/embed_shaders.cmake
  COMMENT "Embedding the renderer's shaders"
  VERBATIM)
target_sources(travune_render PRIVATE ${shader_code_cpp})
