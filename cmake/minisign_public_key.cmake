# norvik_check_minisign_public_key(<setting>): fails the configure step unless
# the setting is the Base64 of a minisign public-key file: an untrusted
# comment line, then the Base64 of "Ed", the 8-byte key id and the 32-byte
# key. The comment's length varies with the key id, so the setting's does too.
function(norvik_check_minisign_public_key setting)
  if(NOT setting MATCHES "^[A-Za-z0-9+/]+=*$")
    message(FATAL_ERROR "NORVIK_UPDATER_PUBKEY must be Base64")
  endif()
  find_program(NORVIK_BASE64 base64 REQUIRED)
  # Named by its content: checks of other settings may run at the same time.
  string(SHA256 setting_hash "${setting}")
  set(encoded ${CMAKE_CURRENT_BINARY_DIR}/updater_pubkey_${setting_hash}.b64)
  file(WRITE ${encoded} "${setting}")
  execute_process(COMMAND ${NORVIK_BASE64} --decode ${encoded}
    OUTPUT_VARIABLE key_file RESULT_VARIABLE decode_status ERROR_QUIET)
  file(REMOVE ${encoded})
  if(NOT decode_status EQUAL 0)
    message(FATAL_ERROR "NORVIK_UPDATER_PUBKEY is not valid Base64")
  endif()
  # "Ed" and the key id's first byte encode as RW[Q-T]; 42 bytes are 56 characters.
  if(NOT key_file MATCHES "^untrusted comment: [^\r\n]*\r?\nRW[QRST][A-Za-z0-9+/][A-Za-z0-9+/]+\r?\n?$")
    message(FATAL_ERROR "NORVIK_UPDATER_PUBKEY is not a minisign public-key file")
  endif()
  string(REGEX REPLACE "^[^\n]*\n([A-Za-z0-9+/]+)\r?\n?$" "\\1" key_line "${key_file}")
  string(LENGTH "${key_line}" key_line_length)
  if(NOT key_line_length EQUAL 56)
    message(FATAL_ERROR "NORVIK_UPDATER_PUBKEY holds a key of ${key_line_length} Base64 characters, not 56")
  endif()
endfunction()
