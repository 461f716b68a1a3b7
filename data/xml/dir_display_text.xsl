<?xml version="1.0" encoding="UTF-8"?>
<!--
  Directory display as plain text, one record a line: a heading line with the names of the
  chosen properties, then a line for each folder and each file in the order of the document.
  Fields are separated by DELIM-TBD, which the program replaces with the chosen separator.
  Folder lines fill the folder columns and file lines the file columns, so every line has the
  same number of fields and the text reads straight into a spreadsheet.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>

  <!-- Every folder carries the same properties, and so does every file. -->
  <xsl:variable name="folderColumns" select="/directory_display/folder/@*"/>
  <xsl:variable name="fileColumns" select="(//file)[1]/@*"/>

  <xsl:template match="/">
    <xsl:for-each select="$folderColumns">
      <xsl:if test="position() &gt; 1">DELIM-TBD</xsl:if>
      <xsl:value-of select="name()"/>
    </xsl:for-each>
    <xsl:for-each select="$fileColumns">
      <xsl:if test="position() &gt; 1 or $folderColumns">DELIM-TBD</xsl:if>
      <xsl:value-of select="name()"/>
    </xsl:for-each>
    <xsl:if test="$folderColumns or $fileColumns">
      <xsl:text>&#10;</xsl:text>
    </xsl:if>
    <xsl:apply-templates select="directory_display/folder"/>
  </xsl:template>

  <xsl:template match="folder">
    <xsl:if test="@*">
      <xsl:for-each select="@*">
        <xsl:if test="position() &gt; 1">DELIM-TBD</xsl:if>
        <xsl:value-of select="."/>
      </xsl:for-each>
      <xsl:for-each select="$fileColumns">DELIM-TBD</xsl:for-each>
      <xsl:text>&#10;</xsl:text>
    </xsl:if>
    <xsl:apply-templates select="folder | file"/>
  </xsl:template>

  <xsl:template match="file">
    <xsl:for-each select="$folderColumns">DELIM-TBD</xsl:for-each>
    <xsl:for-each select="@*">
      <xsl:if test="position() &gt; 1">DELIM-TBD</xsl:if>
      <xsl:value-of select="."/>
    </xsl:for-each>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>
</xsl:stylesheet>
