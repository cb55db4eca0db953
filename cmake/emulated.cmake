# cmake/emulated.cmake — the tests of a cross build (cmake/debian-cross.cmake), run on this
# machine under qemu-user. Included by CMakeLists.txt when CMAKE_CROSSCOMPILING_EMULATOR is set.
#
# The target's programs cannot start one another here: the kernel runs only this machine's, and
# vexlo starts the vexldat it finds beside itself. So build/emulated/ holds what the tests run:
#   emulated/vexlo, emulated/bin/vexldat   scripts that run the built vexlo and vexldat under qemu
#   emulated/bin/vexlo, emulated/bin/vexlo_tests   links to the built programs, whose vexldat
#                                          "beside" them is that script
# qemu resolves /proc/self/exe from the path it was given, so every path here is absolute.
set(VEXLO_EMULATED_DIR ${CMAKE_BINARY_DIR}/emulated)
file(MAKE_DIRECTORY ${VEXLO_EMULATED_DIR}/bin)
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " VEXLO_QEMU)

# A 32-bit target with a 64-bit time_t reads the clock through glibc's 64-bit calls, which
# Debian 12's libfaketime does not fake: tests/tools/time64_clock.cpp answers those from the
# 32-bit ones, preloaded after libfaketime. Built without the 64-bit time it stands in for.
set(VEXLO_TARGET_FAKETIME /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/faketime/libfaketime.so.1
    CACHE FILEPATH "The target's libfaketime (libfaketime:<arch>)")
set(VEXLO_TARGET_PRELOAD ${VEXLO_TARGET_FAKETIME})
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_library(vexlo_time64_clock SHARED tests/tools/time64_clock.cpp)
  target_compile_options(vexlo_time64_clock PRIVATE -U_TIME_BITS -U_FILE_OFFSET_BITS)
  set_target_properties(vexlo_time64_clock PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${VEXLO_EMULATED_DIR})
  add_dependencies(vexlo_tests vexlo_time64_clock)
  string(APPEND VEXLO_TARGET_PRELOAD ":${VEXLO_EMULATED_DIR}/libvexlo_time64_clock.so")
endif()

foreach(name vexlo vexldat)
  set(VEXLO_EMULATED_NAME ${name})
  if(name STREQUAL "vexlo")
    set(VEXLO_EMULATED_PROGRAM ${VEXLO_EMULATED_DIR}/bin/vexlo)
    set(script ${VEXLO_EMULATED_DIR}/vexlo)
  else()
    set(VEXLO_EMULATED_PROGRAM ${CMAKE_BINARY_DIR}/vexldat)
    set(script ${VEXLO_EMULATED_DIR}/bin/vexldat)
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/emulated-program.sh.in ${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
foreach(target vexlo vexlo_tests)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rm -f ${VEXLO_EMULATED_DIR}/bin/${target}
    COMMAND ${CMAKE_COMMAND} -E create_hardlink $<TARGET_FILE:${target}> ${VEXLO_EMULATED_DIR}/bin/${target}
    VERBATIM)
endforeach()
set(VEXLO_EMULATED_VEXLO ${VEXLO_EMULATED_DIR}/vexlo)
set(VEXLO_EMULATED_VEXLDAT ${VEXLO_EMULATED_DIR}/bin/vexldat)

# The unit tests as one run of the test program (a thousand starts of qemu would cost more than
# the tests), less those that ask of the system what qemu-user does not give a program:
set(VEXLO_EMULATOR_GAPS
  # the TIOCGDEV ioctl, which names the terminal behind a pty's master
  CallerLine.SameTerminalSamePipeSameSocket
  # an exec that fails inside posix_spawn: qemu runs the child apart from the parent's memory,
  # so the child exits 127 where glibc on a real kernel gives the parent the error
  Table/ChildProgramTest.RunsDirectlyAndReportsItsStatus/Missing
  ChildProgram.ShownProgramWithoutAConsoleGetsDevNull)
list(JOIN VEXLO_EMULATOR_GAPS ":" gaps)
add_test(NAME unit.vexlo_tests
         COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${VEXLO_EMULATED_DIR}/bin/vexlo_tests --gtest_brief=1 --gtest_filter=-${gaps})
set_tests_properties(unit.vexlo_tests PROPERTIES TIMEOUT 900)

# The black-box calls that run here too: a whole scored game, drop files, a hang-up, the change of
# month, the letter generator. Those that need a browser, a mailer or system users stay on this
# machine's own build, and so do the idle and time limits: libfaketime under qemu-user speeds up
# the wall clock but not CLOCK_MONOTONIC, which the call clock counts by (the unit tests above
# run those limits on a fake clock).
set(VEXLO_EMULATED_BLACKBOX
  test_calls_game.a_days_turn
  test_calls_game.same_day_again
  test_calls_dropfiles.dorinfo
  test_calls_dropfiles.door_sys
  test_calls_dropfiles.door32
  test_faults_dropline.drop_pty
  test_faults_dropline.sighup_fd
  test_faults_newmonth.first_call_of_the_month
  test_vexldat.LetterFileTests.test_same_seed_same_file_other_seed_other_file
  test_vexldat.LeagueLetterTests.test_fixed_key_and_month_give_the_pinned_letter_file
  test_vexldat.FailureTests.test_missing_or_short_config_writes_nothing)

# This machine's own build, which the test_cross_* scripts compare the emulated programs with
# (tools/cross-test.sh gives it); without it they are left out.
set(VEXLO_NATIVE_BUILD "" CACHE PATH "This machine's own build of the same tree, for the cross-architecture tests")
