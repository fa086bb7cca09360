# NUVOTerminal shell integration for bash: reads the usual start files, then reports the folder, the title and prompt marks.

if [[ -n "${NUVO_BASH_LOGIN-}" ]]; then
  unset NUVO_BASH_LOGIN
  if [[ -r /etc/profile ]]; then . /etc/profile; fi
  for _nuvo_file in ~/.bash_profile ~/.bash_login ~/.profile; do
    if [[ -r "$_nuvo_file" ]]; then
      . "$_nuvo_file"
      break
    fi
  done
  unset _nuvo_file
else
  if [[ -r ~/.bashrc ]]; then . ~/.bashrc; fi
fi

_nuvo_ran=
_nuvo_n=0
_nuvo_ps0=
_nuvo_ps1=
_nuvo_d=()
# The history number as the prompt was drawn, or -1 once PS0 has used it. PS1 notes it: after
# PROMPT_COMMAND, which may read more history in, and counted as PS0 counts it.
_nuvo_hist=-1
_nuvo_added=([1]=1)
# bash 4.4 and later expand PS0 just before a command runs: its subscripts note that a command ran
# and whether the line moved the history number; only then is the newest history entry this line,
# and it becomes the title. A line that history keeps out (a repeat, a blank in front, history
# off) leaves the folder as the title, and so does a prompt drawn without PS1's note.
if (( BASH_VERSINFO[0] * 100 + BASH_VERSINFO[1] >= 404 )); then
  _nuvo_ps0='${_nuvo_note[_nuvo_ran=1]-}\e]133;C\a${_nuvo_added[_nuvo_hist >= 0 && HISTCMD > _nuvo_hist]+$(_nuvo_command)}${_nuvo_note[_nuvo_hist = -1, 0]-}'
  _nuvo_ps1='${_nuvo_note[_nuvo_hist = HISTCMD]-}'
fi

# OSC 7: the folder as a file:// URL, control bytes and "%" written as %XX.
_nuvo_folder() {
  local LC_ALL=C
  local p="$PWD" out= c
  local -i i
  for (( i = 0; i < ${#p}; i++ )); do
    c="${p:i:1}"
    case "$c" in
      [[:cntrl:]] | %) printf -v c '%%%02X' "'$c" ;;
    esac
    out+="$c"
  done
  printf '\e]7;file://%s\a' "$out"
}

# OSC 2 with the command line, control characters removed. Runs in PS0's subshell, and only once
# the line went into the history, so the newest entry is the line.
_nuvo_command() {
  local LC_ALL=C line
  line=$(fc -ln -0 2>/dev/null)
  # fc writes a tab and, outside POSIX mode, a blank or "*" before the entry.
  line=${line#$'\t'}
  if ! shopt -oq posix; then line=${line:1}; fi
  line=${line//[[:cntrl:]]/}
  if [[ -n "$line" ]]; then printf '\e]2;%s\a' "$line"; fi
}

_nuvo_prompt() {
  local _nuvo_status=$?
  local LC_ALL=C
  if [[ -n "$_nuvo_ran" ]]; then
    printf '\e]133;D;%s\a' "$_nuvo_status"
    _nuvo_ran=
  fi
  if [[ -z "$_nuvo_ps0" ]]; then
    _nuvo_d[1]=$'\e]133;D;'"$_nuvo_status"$'\a'
  fi
  _nuvo_folder
  local title="${PWD##*/}"
  printf '\e]2;%s\a' "${title//[[:cntrl:]]/}"
  return $_nuvo_status
}

# Runs last, after anything that sets PS1 or PS0.
_nuvo_mark() {
  local _nuvo_status=$?
  if [[ "$PS1" != *'\e]133;A'* ]]; then
    if [[ -z "$_nuvo_ps0" ]] && shopt -q promptvars; then
      # The command number moves only after a command ran, so the stored D mark is printed exactly then.
      PS1='\[${_nuvo_d[_nuvo_n && \# != _nuvo_n]-}${_nuvo_note[_nuvo_n = \#]-}\e]133;A\a\]'"$PS1"'\[\e]133;B\a\]'
    else
      PS1='\[\e]133;A\a\]'"$PS1"'\[\e]133;B\a\]'
    fi
  fi
  if [[ -n "$_nuvo_ps0" ]] && shopt -q promptvars; then
    if [[ "$PS1" != *"$_nuvo_ps1"* ]]; then PS1="$_nuvo_ps1$PS1"; fi
    if [[ "${PS0-}" != *"$_nuvo_ps0"* ]]; then PS0="$_nuvo_ps0${PS0-}"; fi
  fi
  return $_nuvo_status
}

if [[ -n "${PROMPT_COMMAND-}" ]]; then
  PROMPT_COMMAND="_nuvo_prompt;${PROMPT_COMMAND};_nuvo_mark"
else
  PROMPT_COMMAND="_nuvo_prompt;_nuvo_mark"
fi

if ! shopt -q promptvars; then
  printf '%s\n' "NUVOTerminal: bash marks no command while promptvars is off (shopt -s promptvars)" >&2
fi
