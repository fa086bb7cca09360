# NUVOTerminal shell integration for PowerShell: reports the folder, the title and prompt marks.

$global:NuvoPrompt = $function:prompt
$global:NuvoRan = $false
$global:NuvoExit = $null
$global:NuvoShell = $true

function global:prompt {
    # $? first: every later statement changes it.
    $nuvoOk = $?
    $esc = [char]0x1b
    $bel = [char]0x07
    if ($global:NuvoRan) {
        if ($nuvoOk) {
            $code = 0
        } else {
            $last = Get-Variable -Name LASTEXITCODE -Scope Global -ValueOnly -ErrorAction SilentlyContinue
            $native = ($null -ne $last) -and -not [object]::ReferenceEquals($last, $global:NuvoExit)
            if (-not $global:NuvoShell -and $native -and $last -ne 0) { $code = $last } else { $code = 1 }
        }
        [Console]::Write("$esc]133;D;$code$bel")
        $global:NuvoRan = $false
    }
    [Console]::Write("$esc]133;A$bel")
    # The user's prompt still sees $? false.
    if (-not $nuvoOk) { Write-Error '' -ErrorAction Ignore }
    $text = & $global:NuvoPrompt
    $location = $executionContext.SessionState.Path.CurrentLocation
    if ($location.Provider.Name -eq 'FileSystem') {
        $provider = $location.ProviderPath -replace '\\', '/'
        $parts = $provider.Split('/')
        $path = ($parts | ForEach-Object { [Uri]::EscapeDataString($_) }) -join '/'
        if (-not $path.StartsWith('/')) { $path = '/' + $path }
        $leaf = $parts[$parts.Count - 1] -replace '\p{Cc}', ''
        [Console]::Write("$esc]7;file://$path$bel$esc]2;$leaf$bel")
    }
    return "$text$esc]133;B$bel"
}

if (Test-Path Function:\PSConsoleHostReadLine) {
    $global:NuvoReadLine = $function:PSConsoleHostReadLine
    function global:PSConsoleHostReadLine {
        $line = & $global:NuvoReadLine
        if (-not [string]::IsNullOrWhiteSpace($line)) {
            $global:NuvoRan = $true
            $global:NuvoExit = Get-Variable -Name LASTEXITCODE -Scope Global -ValueOnly -ErrorAction SilentlyContinue
            $global:NuvoShell = $true
            try {
                $ast = [System.Management.Automation.Language.Parser]::ParseInput($line, [ref]$null, [ref]$null)
                $statements = $ast.EndBlock.Statements
                $last = $null
                if ($statements.Count -gt 0) { $last = $statements[$statements.Count - 1] }
                if ($last -is [System.Management.Automation.Language.PipelineAst]) {
                    $last = $last.PipelineElements[$last.PipelineElements.Count - 1]
                }
                $name = $null
                if ($last -is [System.Management.Automation.Language.CommandAst]) { $name = $last.GetCommandName() }
                if ($name) {
                    $pattern = [System.Management.Automation.WildcardPattern]::Escape($name)
                    $command = Get-Command -Name $pattern -ErrorAction SilentlyContinue | Select-Object -First 1
                    while ($command -and $command.CommandType -eq 'Alias') { $command = $command.ResolvedCommand }
                    $global:NuvoShell = (-not $command) -or ($command.CommandType -eq 'Cmdlet')
                } else {
                    $global:NuvoShell = -not ($last -is [System.Management.Automation.Language.CommandAst])
                }
            } catch {
                $global:NuvoShell = $true
            }
            [Console]::Write("$([char]0x1b)]133;C$([char]0x07)")
        }
        return $line
    }
} else {
    [Console]::Error.WriteLine('NUVOTerminal: PowerShell marks no command without PSReadLine')
}
