# Whether the Python module (python/) is built: with pybind11, NumPy and the
# system's own interpreter, so that a python3 earlier in PATH (pyenv, a
# virtualenv without NumPy) does not pick the headers and the tests' runner.
# Python3_EXECUTABLE chooses another. Not under the sanitizers or the fuzz
# build: an extension built with them cannot load into an interpreter built
# without. Sets TESSALY_PYTHON_MODULE; the libraries it links become
# position-independent.
option(TESSALY_BUILD_PYTHON "Build the Python module tessaly when pybind11 and NumPy are found" ON)
set(TESSALY_PYTHON_MODULE OFF)
if(TESSALY_BUILD_PYTHON AND (TESSALY_SANITIZE OR TESSALY_FUZZ))
  message(STATUS "Python module: not built with the sanitizers, which the interpreter lacks")
elseif(TESSALY_BUILD_PYTHON)
  if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python the module is built for and tested with")
  endif()
  find_package(Python3 COMPONENTS Interpreter Development.Module NumPy)
  if(Python3_FOUND)
    find_package(pybind11 2.10 CONFIG QUIET)
  endif()
  if(Python3_FOUND AND pybind11_FOUND)
    set(TESSALY_PYTHON_MODULE ON)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    # As the executables' default -fPIE assumes: no function is replaced at
    # load time, so GCC may still inline across the libraries' functions.
    add_compile_options($<$<CXX_COMPILER_ID:GNU>:-fno-semantic-interposition>)
    message(STATUS "Python module: for ${Python3_EXECUTABLE} (${Python3_VERSION}), pybind11 ${pybind11_VERSION}")
  else()
    message(STATUS "Python module: not built (needs pybind11-dev, python3-dev and python3-numpy)")
  endif()
endif()
