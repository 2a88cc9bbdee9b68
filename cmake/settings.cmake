# Shared compile settings of both builds.
set(TW_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

if(WIN32)
  # SSE2 maths so that floating-point table building matches the native build.
  add_compile_options(-O2 -msse2 -mfpmath=sse)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN STRSAFE_NO_DEPRECATE _WIN32_WINNT=0x0601 NOMINMAX)
else()
  option(TW_SANITIZE "Build the native code with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
  if(TW_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

# Under the cross build, test discovery runs each test program through Wine as soon as it is linked:
# a build without the Wine environment stops first with a sentence that says so.
if(WIN32)
  add_custom_target(tw_wine_environment COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check-wine-env.sh VERBATIM)
endif()

# Adds a GoogleTest program; under the cross build it runs through Wine.
function(tw_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${TW_WARNINGS})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ${T_LIBS})
  if(WIN32)
    add_dependencies(${name} tw_wine_environment)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300 ${T_PROPERTIES})
endfunction()
