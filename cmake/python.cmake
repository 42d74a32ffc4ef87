# PIXELPREP_PYTHON: the Python 3 that runs the Python tests. One with numpy
# is preferred (the system one usually has Debian's python3-numpy while a
# python3 earlier on PATH may not); without numpy the numpy tests skip.
include_guard(GLOBAL)

if(NOT PIXELPREP_PYTHON)
  find_program(_pixelprep_python_on_path NAMES python3)
  set(_pixelprep_chosen "")
  foreach(candidate IN ITEMS ${_pixelprep_python_on_path} /usr/bin/python3)
    if(EXISTS "${candidate}")
      if(NOT _pixelprep_chosen)
        set(_pixelprep_chosen "${candidate}")
      endif()
      execute_process(COMMAND "${candidate}" -c "import numpy"
                      RESULT_VARIABLE _pixelprep_no_numpy OUTPUT_QUIET ERROR_QUIET)
      if(_pixelprep_no_numpy EQUAL 0)
        set(_pixelprep_chosen "${candidate}")
        break()
      endif()
    endif()
  endforeach()
  set(PIXELPREP_PYTHON "${_pixelprep_chosen}" CACHE FILEPATH
      "Python 3 for the Python tests (one with numpy preferred)")
endif()
if(PIXELPREP_PYTHON)
  message(STATUS "Python tests use ${PIXELPREP_PYTHON}")
else()
  message(WARNING "no python3 found: the Python tests are not registered")
endif()
